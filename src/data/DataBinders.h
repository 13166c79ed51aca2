#pragma once
#include <QObject>
#include <QPointer>
#include <QVariant>

#include <functional>

class Connection;
class Field;
class Query;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTextEdit;
class QWidget;

// Ties an edit control to a field of a query: the control shows the current row's value and follows
// every move; a change made by the user puts the query into edit mode (when it can be changed) and
// reaches the field, typed text at the latest when the row is posted. A binder belongs to its control; the query may be replaced (a data module created
// anew) with setQuery.
class FieldBinder : public QObject {
    Q_OBJECT
public:
    FieldBinder(QWidget* control, Query* query, const QString& fieldName);
    ~FieldBinder() override;

    void setQuery(Query* query);
    Query* query() const { return m_query; }
    const QString& fieldName() const { return m_fieldName; }
    // The bound field while the query is open; otherwise null.
    Field* field() const;
    // Drops what was typed but not yet put into the field and shows the field's value again.
    void revert();

protected:
    // Shows the field's value (or nothing) in the control.
    virtual void load() = 0;
    // Puts the query into edit mode for a change by the user; false when it cannot be changed.
    bool beginEdit();
    // Whether the user may change the field now.
    bool editable() const;
    // Text typed but not yet in the field goes there (registered with the query for posting).
    virtual void flush() {}
    // Forgets text typed but not yet in the field.
    virtual void discardTyping() {}
    void reload();
    bool loading() const { return m_loading; }

private:
    QWidget* m_control;
    QPointer<Query> m_query;
    QString m_fieldName;
    QList<QMetaObject::Connection> m_connections;
    bool m_loading = false;
};

// A line edit: the edit text while it has the focus, the display text otherwise; text fields limit
// the length to the field's size.
class LineEditBinder : public FieldBinder {
    Q_OBJECT
public:
    LineEditBinder(QLineEdit* edit, Query* query, const QString& fieldName);
    // Reads a typed figure by the box's own rule (a group from 1 to 10, say) in place of the range
    // of its column: the check raises the refusal, in its words, with the box to mend.
    void setFigureCheck(std::function<void(QLineEdit*)> check) { m_figureCheck = std::move(check); }

protected:
    void load() override;
    void flush() override;
    void discardTyping() override { m_dirty = false; }
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* m_edit;
    bool m_dirty = false;
    std::function<void(QLineEdit*)> m_figureCheck;
    // The focus went to another window (a message box, another program) or a popup: the user has
    // not left the box.
    bool m_awayFromWindow = false;
};

// A check box storing its own values for checked and unchecked (e.g. "Y"/"N", 1/0).
class CheckBoxBinder : public FieldBinder {
    Q_OBJECT
public:
    CheckBoxBinder(QCheckBox* box, Query* query, const QString& fieldName,
                   const QVariant& checkedValue = 1, const QVariant& uncheckedValue = 0);

protected:
    void load() override;

private:
    QCheckBox* m_box;
    QVariant m_checked, m_unchecked;
};

// A combo box whose text is the field's value (its items are the choices the caller put in).
class ComboBoxBinder : public FieldBinder {
    Q_OBJECT
public:
    ComboBoxBinder(QComboBox* box, Query* query, const QString& fieldName);

protected:
    void load() override;
    void flush() override;
    void discardTyping() override { m_dirty = false; }

private:
    QComboBox* m_box;
    bool m_dirty = false;
};

// A combo box listing listField of the rows of a list query; choosing a row stores its keyField
// value in the bound field.
class LookupComboBinder : public FieldBinder {
    Q_OBJECT
public:
    LookupComboBinder(QComboBox* box, Query* query, const QString& fieldName, Query* list,
                      const QString& keyField, const QString& listField);
    void setList(Query* list);

protected:
    void load() override;

private:
    void fillList();

    QComboBox* m_box;
    QPointer<Query> m_list;
    QString m_keyField, m_listField;
    QMetaObject::Connection m_listConnection;
};

// A memo: plain text, or rich text (stored as RTF) in a QTextEdit.
class MemoBinder : public FieldBinder {
    Q_OBJECT
public:
    MemoBinder(QPlainTextEdit* edit, Query* query, const QString& fieldName);
    MemoBinder(QTextEdit* edit, Query* query, const QString& fieldName, bool richText = false);

protected:
    void load() override;
    void flush() override;
    void discardTyping() override { m_dirty = false; }
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void userChanged();

    QPlainTextEdit* m_plain = nullptr;
    QTextEdit* m_rich = nullptr;
    bool m_richText = false;
    bool m_dirty = false;
};

// A read-only label showing the display text.
class LabelBinder : public FieldBinder {
    Q_OBJECT
public:
    LabelBinder(QLabel* label, Query* query, const QString& fieldName);

protected:
    void load() override;

private:
    QLabel* m_label;
};

// A box whose text is written to a text column without a binder: it takes no more characters than
// the column holds, so that a text the column cannot store is never typed (or pasted) at all.
void limitToField(QLineEdit* box, const Field& field);
void limitToColumn(QLineEdit* box, Connection& connection, const QString& table, const QString& column);
