#pragma once
#include "data/Money.h"
#include "editor/SectionRef.h"
#include "shared/TKelmCurrEdit.h"

#include <QPointer>
#include <functional>

class Query;

// A box of the Markup tab: a money edit over one field of the markup row on show. It shows the
// field's display text, and its plain value while the user is in it. What the user types never
// reaches the row: the window writes it through the box's procedure and reads the rows again.
class MarkupEdit : public TKelmCurrEdit {
    Q_OBJECT
public:
    MarkupEdit(const QString& objectName, const QString& fieldName, QWidget* parent = nullptr);

    void setQuery(Query* query);
    const QString& fieldName() const { return m_fieldName; }
    // The field's value in the row on show; 0 without one.
    Money fieldValue() const;
    // Shows the field's value again (plain while the box has the focus), dropping typed text.
    void load();

    // Writes a changed value for the section the tab shows (the procedure of the box's family).
    std::function<void(const SectionRef& section, Money value)> write;
    // A labour rate: the rows shown follow its change.
    bool labourRate = false;

signals:
    // The user entered the box (not the window being activated again).
    void entered(MarkupEdit* box);

protected:
    void focusInEvent(QFocusEvent* event) override;

private:
    QPointer<Query> m_query;
    QString m_fieldName;
    QList<QMetaObject::Connection> m_connections;
    bool m_typed = false;
};
