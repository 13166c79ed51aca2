#include "editor/TfrmItemEditGroup.h"

#include "data/DataBinders.h"
#include "data/DbError.h"
#include "data/Query.h"
#include "editor/ItemEditMath.h"
#include "editor/ItemWrite.h"
#include "editor/LineAmounts.h"
#include "editor/ScreenGuards.h"
#include "editor/TDataModuleEstimate.h"
#include "editor/TfrmEstimate.h"
#include "editor/TfrmItemInsert.h"
#include "platform/ErrorHandling.h"
#include "shared/TKelmFloatEdit.h"

#include <QAction>
#include <QFormLayout>
#include <QHash>
#include <QLineEdit>
#include <QShowEvent>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

const char* const SectionItemsSql =
    "Select * From Item Where Estimate = :Estimate And SectionNo = :SectionNo Order By SubSectionNo, IndexID";

TKelmFloatEdit* floatEdit(const char* name, bool negatives)
{
    auto* box = new TKelmFloatEdit;
    box->setObjectName(QString::fromLatin1(name));
    box->setAllowNegative(negatives);
    return box;
}

} // namespace

const QString TfrmItemEditGroup::GroupChanged =
    QStringLiteral("The group has been changed by another user since it was read. Nothing was changed: close this "
                   "window and edit the group again.");

TfrmItemEditGroup::Kind TfrmItemEditGroup::kindOf(const QString& billName, qint64 groupId)
{
    if (billName.isEmpty() || groupId < 0)
        return Kind::None;
    return groupId == 0 ? Kind::Bill : Kind::Assembly;
}

QString TfrmItemEditGroup::memberCondition(Kind kind)
{
    // A bill group is the lines without a group id: an assembly of the same name is another group.
    switch (kind) {
    case Kind::Bill: return QStringLiteral("And I.BillName = :Range And Coalesce(I.GroupID, 0) = 0");
    case Kind::Assembly: return QStringLiteral("And I.GroupID = :Range");
    case Kind::None: break;
    }
    return QString();
}

TfrmItemEditGroup::TfrmItemEditGroup(TfrmEstimate& estimate)
    : SectionDialog(estimate, QStringLiteral("Edit Group"), "frmItemEditGroup")
{
    useBoldFont();
    edBillGroup = new QLineEdit;
    edBillGroup->setObjectName(QStringLiteral("edBillGroup"));
    edBillQty = floatEdit("edBillQty", true);
    edGroupFit = floatEdit("edGroupFit", false);
    auto* bar = new QToolBar;
    ActionUpdate = addCommand(bar, QStringLiteral("&Update"), "ActionUpdate", [this] { OKBtnClick(); },
                              QStringLiteral("Alt+U"));
    ActionHelp = addHelp(bar, "ActionHelp", HelpContext, QStringLiteral("Alt+H"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Group Name"), edBillGroup);
    form->addRow(QStringLiteral("Group Qt&y"), edBillQty);
    form->addRow(QStringLiteral("Group Time"), edGroupFit);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(bar);
    connect(edGroupFit, &QLineEdit::textChanged, this, [this] { edGroupFitChange(); });
    previewKeys();
}

TfrmItemEditGroup::~TfrmItemEditGroup() = default;

void TfrmItemEditGroup::showEvent(QShowEvent* event)
{
    SectionDialog::showEvent(event);
    if (!event->spontaneous())
        runGuarded([this] { FormShow(); });
}

std::unique_ptr<Query> TfrmItemEditGroup::groupQuery(const QString& select) const
{
    TDataModuleEstimate& data = *EstimateWindow.EstimateData;
    auto query = std::make_unique<Query>(
        data.dbEstimate,
        select +
            QStringLiteral(" Where I.Estimate = :Estimate And I.SectionNo = (Select L.SectionNo From Item L Where "
                           "L.ID_NO = :Line) ") +
            memberCondition(m_kind));
    query->param(QStringLiteral("Estimate")).setAsString(data.EstimateNo);
    query->param(QStringLiteral("Line")).setValue(m_line);
    query->param(QStringLiteral("Range")).setValue(m_range);
    return query;
}

Money TfrmItemEditGroup::storedGroupTime() const
{
    const std::unique_ptr<Query> sum = groupQuery(QStringLiteral(
        "Select sum(I.Fit) As Fit, sum(I.ComTime) As ComTime, sum(I.MaintTime) As MaintTime From Item I"));
    sum->open();
    return sum->field(QStringLiteral("FIT")).asMoney();
}

void TfrmItemEditGroup::FormShow()
{
    const Query& q = EstimateWindow.EstimateData->qryItem;
    m_kind = Kind::None;
    if (q.active() && !q.isEmpty())
        m_kind = kindOf(q.field(QStringLiteral("BILLNAME")).asString(), q.field(QStringLiteral("GROUPID")).asInteger());
    if (m_kind == Kind::None) {
        // Not a group: the dialog closes at once and changes nothing.
        QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
        return;
    }
    const QString name = q.field(QStringLiteral("BILLNAME")).asString();
    m_line = q.field(QStringLiteral("ID_NO")).value();
    m_range = m_kind == Kind::Bill ? QVariant(name) : QVariant::fromValue<qlonglong>(q.field(QStringLiteral("GROUPID")).asInteger());
    limitToField(edBillGroup, q.field(QStringLiteral("BILLNAME")));
    edBillGroup->setText(name);
    m_loadedName = name;
    edBillQty->loadFigure(q.field(QStringLiteral("BILLQTY")).asMoney());
    m_oldGroupTime = storedGroupTime();
    edGroupFit->loadFigure(m_oldGroupTime);
    m_members = groupQuery(QStringLiteral("Select I.ID_NO, I.SectionNo From Item I"));
    m_members->open();
    edGroupFitChange();
}

void TfrmItemEditGroup::edGroupFitChange()
{
    const QString hint = TfrmItemInsert::timeHint(edGroupFit->text());
    if (!hint.isEmpty())
        edGroupFit->setToolTip(hint);
}

void TfrmItemEditGroup::OKBtnClick()
{
    if (m_kind == Kind::None || !m_members)
        return;
    // The boxes first: a figure refused leaves the list as it is; boxes left alone change nothing.
    const Change change = typedChange();
    if (!change.any()) {
        accept();
        return;
    }
    TDataModuleEstimate& data = *EstimateWindow.EstimateData;
    WaitCursor wait;
    const auto rereadSections = [&] {
        if (EstimateWindow.plTotals->isVisible())
            data.RefreshSections();
    };
    try {
        update(change);
    } catch (...) {
        // Nothing of the failed attempt stays in the list; the dialog keeps the typed values.
        try {
            data.ReopenItems();
            rereadSections();
        } catch (const std::exception&) {
            // The failed update is the error to report.
        }
        throw;
    }
    rereadSections();
    accept();
}

TfrmItemEditGroup::Members TfrmItemEditGroup::readMembers()
{
    TDataModuleEstimate& data = *EstimateWindow.EstimateData;
    Query& q = data.qryItem;
    m_members->close();
    m_members->open();
    // A line another user deleted has no group left to edit; with its section, that is what is told.
    if (m_members->isEmpty()) {
        data.refuseIfShownSectionGone();
        throw DbError(GroupChanged);
    }
    Members members;
    // The group is the section's, in every sub-section of it: the list holds the whole section for
    // the update (the opener reads its sub-section again afterwards).
    q.close();
    q.unprepare();
    q.setSql(QString::fromLatin1(SectionItemsSql));
    q.param(QStringLiteral("Estimate")).setAsString(data.EstimateNo);
    q.param(QStringLiteral("SectionNo")).setValue(m_members->field(QStringLiteral("SECTIONNO")).value());
    q.prepare();
    q.open();
    // One pass over the list finds every member by its identity, however long the section.
    QHash<qint64, int> rowOf;
    for (int row = 0; row < q.recordCount(); ++row) {
        const RowScope at(q, row);
        rowOf.insert(q.field(QStringLiteral("ID_NO")).asInteger(), row);
    }
    for (m_members->first(); !m_members->eof(); m_members->next()) {
        const int row = rowOf.value(m_members->field(QStringLiteral("ID_NO")).asInteger(), -1);
        if (row < 0)
            throw DbError(GroupChanged);
        members.rows << row;
        const RowScope at(q, row);
        if (!ItemWrite::isTextLine(q)) {
            members.time += q.field(QStringLiteral("FIT")).asMoney();
            ++members.timed;
        }
    }
    if (members.rows.isEmpty())
        throw DbError(GroupChanged);
    return members;
}

TfrmItemEditGroup::Change TfrmItemEditGroup::typedChange() const
{
    edBillQty->figure();
    edGroupFit->figure();
    Change change;
    if (edBillGroup->text() != m_loadedName)
        change.name = edBillGroup->text();
    // A group quantity of 0 or less is 1; one left as it was leaves every line's own.
    if (const std::optional<Money> typedQty = edBillQty->changedFigure())
        change.billQty = *typedQty > Money() ? *typedQty : Money(1);
    // A time left as it was shown leaves every line's time as it is.
    change.groupTime = edGroupFit->changedFigure();
    return change;
}

void TfrmItemEditGroup::update(const Change& change)
{
    TDataModuleEstimate& data = *EstimateWindow.EstimateData;
    Query& q = data.qryItem;
    // The members and the list as the database holds them now; every member is found before
    // anything is written.
    const Members members = readMembers();
    refuseTooLarge(change, members);
    ItemWrite::run(data, [&] {
        for (int row : members.rows) {
            q.setRecNo(row);
            // The line where it stands now: its section is the one whose adjustment applies.
            ItemWrite::edit(data);
            assignMember(change, members);
            ItemWrite::post(data);
        }
    });
}

void TfrmItemEditGroup::assignMember(const Change& change, const Members& members)
{
    Query& q = EstimateWindow.EstimateData->qryItem;
    const auto f = [&q](const char* field) -> Field& { return q.field(QString::fromLatin1(field)); };
    const Money oldBillQty = f("BILLQTY").asMoney();
    if (change.name) {
        f("BILLNAME").setAsString(*change.name);
        if (change.name->isEmpty())
            f("GROUPID").setAsInteger(0);
    }
    if (change.billQty)
        f("BILLQTY").setAsMoney(*change.billQty);
    // A text line takes the group's name and quantity and keeps its own figures.
    if (ItemWrite::isTextLine(q))
        return;
    if (change.billQty)
        f("QTY").setAsMoney(ItemEditMath::regrouped(f("QTY").asMoney(), oldBillQty, *change.billQty));
    if (!change.groupTime)
        return;
    const Money fit = sharedTime(*change.groupTime, members, f("FIT").asMoney());
    f("FIT").setAsMoney(fit);
    const Money adjustment = EstimateWindow.EstimateData->sectionFitAdj(static_cast<int>(f("SECTIONNO").asInteger()));
    f("ORGFIT").setAsMoney(ItemEditMath::originalTime(fit, adjustment, f("ORGFIT").asMoney()));
}

Money TfrmItemEditGroup::sharedTime(Money groupTime, const Members& members, Money fit)
{
    // In proportion to the present times; a group without time shares the new one equally.
    if (groupTime.isZero())
        return Money();
    return members.time.isZero() ? ItemEditMath::scaledHalfUp(groupTime, Money(1), Money(members.timed), 3)
                                 : ItemEditMath::scaledHalfUp(fit, groupTime, members.time, 3);
}

void TfrmItemEditGroup::refuseTooLarge(const Change& change, const Members& members)
{
    TDataModuleEstimate& data = *EstimateWindow.EstimateData;
    Query& q = data.qryItem;
    // Each member's figures as the totals take them, read once; the change applied to them in the
    // arithmetic of the update.
    struct Member {
        ItemEditMath::LineFigures line;
        Money billQty;
    };
    QList<Member> lines;
    for (int row : members.rows) {
        const RowScope at(q, row);
        if (!ItemWrite::isTextLine(q))
            lines.append({LineAmounts::current(data), q.field(QStringLiteral("BILLQTY")).asMoney()});
    }
    const auto fits = [&](const Change& tried) {
        for (const Member& member : lines) {
            ItemEditMath::LineFigures line = member.line;
            try {
                if (tried.billQty)
                    line.qty = ItemEditMath::regrouped(line.qty, member.billQty, *tried.billQty);
                if (tried.groupTime)
                    line.fit = sharedTime(*tried.groupTime, members, line.fit);
            } catch (const MoneyError&) {
                return false;
            }
            if (!ItemEditMath::amountsFit(line))
                return false;
        }
        return true;
    };
    if (fits(change))
        return;
    const QString what = QStringLiteral("the amounts of the group's lines (each one's quantity times its price, cost "
                                        "and time, for every copy of the section, and its time at the section's "
                                        "labour rate)");
    // The group quantity, unless even one of the group is too many: then the time.
    Change tried = change;
    tried.billQty = Money(1);
    if (change.billQty && fits(tried)) {
        throw LineAmounts::tooLarge(edBillQty, edBillQty->figureRange(), [&](Money typed) {
            Change withQty = change;
            withQty.billQty = typed > Money() ? typed : Money(1);
            return fits(withQty);
        }, what);
    }
    if (change.groupTime) {
        throw LineAmounts::tooLarge(edGroupFit, edGroupFit->figureRange(), [&](Money typed) {
            Change withTime = change;
            withTime.groupTime = typed;
            return fits(withTime);
        }, what);
    }
}
