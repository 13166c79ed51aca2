/*
 * Runs search and replace. The user types a catalogue number, and the replacement is whichever
 * part the estimate's parts query is on. The scope is one section, held by its identity, or the
 * whole estimate when no section is held. Update points the shared costing list qryItem at a scan
 * and walks it, asking about each matching replaceable item. On a Yes it calls SET_ALTERNATE_ITEM
 * with that item's part key and the new one. Whatever the outcome, the costing list is reopened on
 * the line it showed before.
 */
#include "editor/TfrmReplace.h"

#include "data/DataBinders.h"
#include "data/StoredProc.h"
#include "editor/ScreenGuards.h"
#include "editor/SectionList.h"
#include "editor/TDataModuleEstimate.h"
#include "editor/TfrmEstimate.h"
#include "platform/Dialogs.h"
#include "platform/UpperCaseInput.h"
#include "shared/TKelmIntEdit.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolBar>
#include <QVBoxLayout>

const char* const TfrmReplace::EstimateScanSql = "Select * From Item Where Estimate = :Estimate Order By IndexID";
// The section the user named, by its identity: after a colleague's move the scan still shows its lines.
const char* const TfrmReplace::SectionScanSql =
    "Select * From Item Where Estimate = :Estimate And SectionNo = (Select SectionNo From SectionMarkup Where "
    "Estimate = :Estimate And SectionID = :SectionID) Order By IndexID";

namespace {

// Text lines, and one-off items (which all share one part key), are never replaced: the scan
// passes over them without asking.
bool replaceable(const Query& items)
{
    const QString un = items.field(QStringLiteral("UN")).asString();
    return items.field(QStringLiteral("ITEM_TYPE")).asString() != QLatin1String("T") &&
           un != QLatin1String("TEXT") && un != QLatin1String("SP_NON_DB");
}

QString selectedPart(const Query& parts)
{
    // An empty result means no replacement is chosen, and Update then returns at once without a
    // message.
    return parts.active() && !parts.isEmpty() ? parts.field(QStringLiteral("UN")).asString().trimmed() : QString();
}

} // namespace

TfrmReplace::TfrmReplace(TfrmEstimate& estimate) : SectionDialog(estimate, QStringLiteral("Search & Replace"), "frmReplace")
{
    // The dialog gets only a title bar, system menu and close button, with no minimise or maximise
    // buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    TDataModuleEstimate& data = *estimate.EstimateData;
    Edit1 = new QLineEdit;
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setToolTip(QStringLiteral("Part to be replaced in estimate"));
    // chooseItem compares this box's text exactly, case included, with each line's CAT field.
    Edit1->setValidator(new UpperCaseInput(Edit1));

    DBText1 = new QLabel;
    DBText1->setObjectName(QStringLiteral("DBText1"));
    DBText1->setToolTip(QStringLiteral("Previously selected part from database"));
    new LabelBinder(DBText1, &data.qryPart, QStringLiteral("DESCRIPTION"));
    DBText2 = new QLabel;
    DBText2->setObjectName(QStringLiteral("DBText2"));
    new LabelBinder(DBText2, &data.qryPart, QStringLiteral("CATALOGUE"));

    // The section the costing list shows, under the number the section list gives it now (its lines
    // carry the number they were read with, which a colleague's move may have given another section).
    edSection = new TKelmIntEdit;
    edSection->setObjectName(QStringLiteral("edSection"));
    edSection->setToolTip(QStringLiteral("Leave as Zero for entire estimate"));
    edSection->setFigureName(QStringLiteral("section number"));
    m_section = data.shownSection().asListedIn(data.qrySection);
    edSection->setValue(m_section.no);
    holdNumberedSection(edSection, data.qrySection, m_section);

    auto* replacement = new QGroupBox(QStringLiteral("Replacement Item"));
    auto* shown = new QVBoxLayout(replacement);
    shown->addWidget(DBText1);
    shown->addWidget(DBText2);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Item Code to be &Replaced"), Edit1);
    form->addRow(QStringLiteral("Limit to &Section:"), edSection);

    auto* bar = new QToolBar;
    ActionUpdate = addCommand(bar, QStringLiteral("&Update"), "ActionUpdate", [this] { ActionUpdateExecute(); },
                              QStringLiteral("Alt+U"));
    ActionHelp = addHelp(bar, "ActionHelp", HelpContext, QStringLiteral("Alt+H"));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(replacement);
    layout->addWidget(bar);
    // The size is fixed at the layout's own size but at least 420 wide: a size hint of 380 by 150
    // gives 420 by 150.
    setFixedSize(sizeHint().expandedTo(QSize(420, 0)));
    previewKeys();
    Edit1->setFocus();
}

void TfrmReplace::ActionUpdateExecute()
{
    TDataModuleEstimate& data = *EstimateWindow.EstimateData;
    if (selectedPart(data.qryPart).isEmpty())
        return;
    const int sectionNo = edSection->Value();
    // A number the section list does not show would make an empty scan that looks like success.
    if (sectionNo != 0 && m_section.isNone()) {
        Dialogs::information(QStringLiteral("Section %1 does not exist in this estimate.").arg(sectionNo));
        edSection->setFocus();
        return;
    }
    // The position is saved before chooseItem points qryItem at the scan, so every path below can
    // bring the list back to it.
    const QVariant line = data.qryItem.bookmark();
    try {
        // Normal or thrown, each path reopens the costing list on the saved line; exceptions are
        // rethrown afterwards for the caller to report.
        if (chooseItem())
            UpdateItems();
    } catch (const SectionGoneError&) {
        // The numbers the user types next are those of the sections as they are now.
        EstimateWindow.RefreshTotalsKeepingSection();
        restoreCostingList(line);
        throw;
    } catch (...) {
        restoreCostingList(line);
        throw;
    }
    restoreCostingList(line);
}

bool TfrmReplace::chooseItem()
{
    TDataModuleEstimate& data = *EstimateWindow.EstimateData;
    Query& items = data.qryItem;
    // The list is closed and unprepared before its SQL is swapped. SectionID is bound only for the
    // section scan, because only that scan's text names it.
    items.close();
    items.unprepare();
    items.setSql(QString::fromLatin1(m_section.isNone() ? EstimateScanSql : SectionScanSql));
    items.param(QStringLiteral("Estimate")).setAsString(data.EstimateNo);
    if (!m_section.isNone())
        items.param(QStringLiteral("SectionID")).setAsInteger(m_section.id);
    items.prepare();
    items.open();
    // An empty scan of a section that is still stored ends silently: the loop never runs, so
    // notFound stays false.
    if (items.isEmpty() && !m_section.isNone())
        refuseIfSectionGone();
    items.first();
    const QString catalogue = Edit1->text();
    // Whether running out of rows means the part was not found: not after a passed-over line.
    bool notFound = false;
    for (; !items.eof(); items.next()) {
        if (items.field(QStringLiteral("CAT")).asString() != catalogue) {
            notFound = true;
            continue;
        }
        if (!replaceable(items)) {
            notFound = false;
            continue;
        }
        // Yes leaves qryItem on this row for UpdateItems; No moves on to the next row; Cancel or
        // closing the question stops without replacing anything.
        switch (Dialogs::confirm(QStringLiteral("Is this the correct part?"), Dialogs::Yes | Dialogs::No | Dialogs::Cancel,
                                 Dialogs::Yes)) {
        case Dialogs::Yes:
            return true;
        case Dialogs::No:
            notFound = true;
            break;
        default:
            return false;
        }
    }
    if (notFound)
        Dialogs::information(QStringLiteral("Part Not Found!"));
    return false;
}

void TfrmReplace::refuseIfSectionGone()
{
    if (!EstimateWindow.EstimateData->sectionStored(m_section))
        throw SectionGoneError(m_section);
}

void TfrmReplace::UpdateItems()
{
    TDataModuleEstimate& data = *EstimateWindow.EstimateData;
    // The old key is taken from the confirmed row before the procedure and the refresh move the
    // list off it.
    const QString oldUn = data.qryItem.field(QStringLiteral("UN")).asString();
    const QString newUn = selectedPart(data.qryPart);
    {
        WaitCursor wait;
        EstimateWindow.runProcedure(QStringLiteral("SET_ALTERNATE_ITEM"), [&](StoredProc& p) {
            p.param(QStringLiteral("ESTIMATE")).setAsString(data.EstimateNo);
            // The section scanned, wherever a colleague has moved it since.
            p.param(QStringLiteral("SECTIONNO")).setAsInteger(m_section.isNone() ? 0 : data.storedSection(m_section).no);
            p.param(QStringLiteral("OLD_UN")).setAsString(oldUn);
            p.param(QStringLiteral("NEW_UN")).setAsString(newUn);
        });
    }
    // The totals and sections are re-read so the lists show the prices of the new part.
    EstimateWindow.RefreshTotalsKeepingSection();
}

void TfrmReplace::restoreCostingList(const QVariant& line)
{
    Query& items = EstimateWindow.EstimateData->qryItem;
    EstimateWindow.EstimateData->ReopenItems();
    // If the saved line is no longer in the reopened list, for instance because its section
    // changed, the list falls back to its last line.
    if (!items.gotoBookmark(line))
        items.last();
}
