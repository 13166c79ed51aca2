#pragma once
#include "data/Money.h"
#include "editor/SectionDialog.h"

#include <QList>
#include <QVariant>
#include <memory>
#include <optional>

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
    // What the update gives every member: only what the user changed.
    struct Change {
        std::optional<QString> name;
        std::optional<Money> billQty, groupTime;
        bool any() const { return name || billQty || groupTime; }
    };

    std::unique_ptr<Query> groupQuery(const QString& select) const;
    Members readMembers();
    void assignMember(const Change& change, const Members& members);
    // A member's share of the group time, by its present time.
    static Money sharedTime(Money groupTime, const Members& members, Money fit);
    // A change whose amounts the totals cannot hold for every member is refused in words naming the
    // group quantity (or the group time, when even one of the group is too many) and the largest
    // figure it can take.
    void refuseTooLarge(const Change& change, const Members& members);
    // The group's summed time as it is stored now.
    Money storedGroupTime() const;
    // The boxes read (a figure refused before anything is written).
    Change typedChange() const;
    void update(const Change& change);

    Kind m_kind = Kind::None;
    // The line the group was chosen by (its ID_NO): the group is that line's, in the section where it
    // stands now.
    QVariant m_line;
    QVariant m_range;
    Money m_oldGroupTime;
    QString m_loadedName;
    std::unique_ptr<Query> m_members;
};
