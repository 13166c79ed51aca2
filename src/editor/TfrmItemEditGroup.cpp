#include "editor/TfrmItemEditGroup.h"

#include "data/DataBinders.h"
#include "data/DbError.h"
#include "data/DisplayFormat.h"
#include "data/Query.h"
#include "editor/ItemEditMath.h"
#include "editor/ItemWrite.h"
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
    edBillQty->setText(formatNumber(q.field(QStringLiteral("BILLQTY")).asMoney(), QString(), QLocale::c()));
    m_oldGroupTime = storedGroupTime();
    edGroupFit->setText(formatNumber(m_oldGroupTime, QString(), QLocale::c()));
    m_loadedGroupTime = edGroupFit->text();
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
    TDataModuleEstimate& data = *EstimateWindow.EstimateData;
    WaitCursor wait;
    const auto rereadSections = [&] {
        if (EstimateWindow.plTotals->isVisible())
            data.RefreshSections();
    };
    try {
        update();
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

void TfrmItemEditGroup::update()
{
    TDataModuleEstimate& data = *EstimateWindow.EstimateData;
    Query& q = data.qryItem;
    // The boxes first: a figure refused leaves the list as it is.
    const Money typedQty = edBillQty->figure();
    Change change;
    change.name = edBillGroup->text();
    change.billQty = typedQty > Money() ? typedQty : Money(1);
    // A time left as it was shown leaves every line's time as it is.
    change.timeSet = edGroupFit->text() != m_loadedGroupTime;
    change.groupTime = edGroupFit->figure();
    // The members and the list as the database holds them now; every member is found before
    // anything is written.
    const Members members = readMembers();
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
    f("BILLNAME").setAsString(change.name);
    if (change.name.isEmpty())
        f("GROUPID").setAsInteger(0);
    f("BILLQTY").setAsMoney(change.billQty);
    // A text line takes the group's name and quantity and keeps its own figures.
    if (ItemWrite::isTextLine(q))
        return;
    f("QTY").setAsMoney(ItemEditMath::regrouped(f("QTY").asMoney(), oldBillQty, change.billQty));
    if (!change.timeSet)
        return;
    // In proportion to the present times; a group without time shares the new one equally.
    const Money fit = change.groupTime.isZero() ? Money()
                      : members.time.isZero()
                          ? ItemEditMath::scaledHalfUp(change.groupTime, Money(1), Money(members.timed), 3)
                          : ItemEditMath::scaledHalfUp(f("FIT").asMoney(), change.groupTime, members.time, 3);
    f("FIT").setAsMoney(fit);
    const Money adjustment = EstimateWindow.EstimateData->sectionFitAdj(static_cast<int>(f("SECTIONNO").asInteger()));
    f("ORGFIT").setAsMoney(ItemEditMath::originalTime(fit, adjustment, f("ORGFIT").asMoney()));
}
