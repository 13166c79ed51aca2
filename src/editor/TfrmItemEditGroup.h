#pragma once
#include "data/Money.h"
#include "editor/SectionDialog.h"

#include <QList>
#include <QVariant>
#include <memory>

class QAction;
class QLineEdit;
class Query;
class TKelmFloatEdit;

// Changes every line of one group of the current section together: its name, its group quantity
// (each line keeping its quantity per group unit) and the group's time, shared out over the lines
// in proportion to their times. The whole group changes in one write, or nothing does.
class TfrmItemEditGroup : public SectionDialog {
    Q_OBJECT
public:
    // A bill group: the same name and no group id. An assembly group: the same group id above 0.
    enum class Kind { None, Bill, Assembly };
    static Kind kindOf(const QString& billName, qint64 groupId);
    // The condition that picks the members of a group of that kind (parameter :Range).
    static QString memberCondition(Kind kind);

    explicit TfrmItemEditGroup(TfrmEstimate& estimate);
    ~TfrmItemEditGroup() override;

    void FormShow();
    void OKBtnClick();
    void edGroupFitChange();

    Kind kind() const { return m_kind; }

    QLineEdit* edBillGroup = nullptr;
    TKelmFloatEdit *edBillQty = nullptr, *edGroupFit = nullptr;
    QAction *ActionUpdate = nullptr, *ActionHelp = nullptr;

    static constexpr int HelpContext = 181;
    static const QString GroupChanged;

protected:
    void mainAction() override { OKBtnClick(); }
    void showEvent(QShowEvent* event) override;

private:
    // The group's lines found in the list, and the time of those that are not text lines.
    struct Members {
        QList<int> rows;
        Money time;
        int timed = 0;
    };
    // What the update gives every member.
    struct Change {
        QString name;
        Money billQty, groupTime;
        bool timeSet = false;
    };

    std::unique_ptr<Query> groupQuery(const QString& select) const;
    Members readMembers();
    void assignMember(const Change& change, const Members& members);
    // The group's summed time as it is stored now.
    Money storedGroupTime() const;
    void update();

    Kind m_kind = Kind::None;
    // The line the group was chosen by (its ID_NO): the group is that line's, in the section where it
    // stands now.
    QVariant m_line;
    QVariant m_range;
    Money m_oldGroupTime;
    QString m_loadedGroupTime;
    std::unique_ptr<Query> m_members;
};
