#include "editor/TfrmEstAltItems.h"

#include "data/ConnectionParams.h"
#include "data/SessionState.h"
#include "data/StoredProc.h"
#include "editor/SectionList.h"
#include "editor/TDataModuleEstimate.h"
#include "editor/TfrmEstimate.h"
#include "platform/Dialogs.h"
#include "platform/WaitNotice.h"
#include "shared/TDataModuleAltPart.h"
#include "shared/TDataModuleData.h"
#include "shared/TKelmIntEdit.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Lists the rows of `list` that show something, with an empty entry first for "nothing chosen".
void fillLookup(QComboBox* box, const Query& list, const QString& keyField, const QString& shownField)
{
    box->clear();
    box->addItem(QString());
    const QStringList names = list.fieldNames();
    const int key = static_cast<int>(names.indexOf(keyField));
    const int shown = static_cast<int>(names.indexOf(shownField));
    for (int row = 0; row < list.recordCount(); ++row) {
        const QString text = list.value(row, shown).toString().trimmed();
        if (!text.isEmpty())
            box->addItem(text, list.value(row, key));
    }
}

QComboBox* lookup(const char* name, const QString& hint)
{
    auto* box = new QComboBox;
    box->setObjectName(QString::fromLatin1(name));
    box->setToolTip(hint);
    box->setMinimumContentsLength(20);
    return box;
}

// The chosen key, or null when the lookup shows nothing.
QVariant chosenKey(const QComboBox* box)
{
    return box->currentIndex() > 0 ? box->currentData() : QVariant();
}

void clearOnRightButton(QComboBox* box, Qt::MouseButton button)
{
    if (button == Qt::RightButton)
        box->setCurrentIndex(0);
}

} // namespace

TfrmEstSpecAltPart::TfrmEstSpecAltPart(TfrmEstimate& estimate)
    : SectionDialog(estimate, QStringLiteral("Alternative Specification of Estimate Items"), "frmEstSpecAltPart")
{
    const ConnectionParams params = ConnectionParams::fromSession(estimate.session());
    Data = new TDataModuleData(params, this);
    AltData = new TDataModuleAltPart(params, this);

    edSection = new TKelmIntEdit;
    edSection->setObjectName(QStringLiteral("edSection"));
    edSection->setToolTip(QStringLiteral("Leave as Zero for entire estimate"));
    edSection->setValue(0);
    edSection->setFigureName(QStringLiteral("section number"));
    holdNumberedSection(edSection, estimate.EstimateData->qrySection, m_section);
    edGroup = lookup("edGroup", QStringLiteral("Alternate Product Group"));
    edOldMan = lookup("edOldMan", QStringLiteral("Existing manufacturer"));
    edNewMan = lookup("edNewMan", QStringLiteral("Replacement manufacturer"));
    if (AltData->dbData.connected()) {
        AltData->qryAlt.close();
        AltData->qryAlt.open();
        fillLookup(edGroup, AltData->qryAlt, QStringLiteral("ID"), QStringLiteral("DESCRIPTION"));
    }
    if (Data->dbData.connected()) {
        Data->qryManWide.close();
        Data->OpenManufacturers();
        for (QComboBox* box : {edOldMan, edNewMan})
            fillLookup(box, Data->qryManWide, QStringLiteral("SHORTDESC"), QStringLiteral("SHORTDESC"));
    }

    auto* criteria = new QGridLayout;
    criteria->addWidget(new QLabel(QStringLiteral("Selection Criteria")), 0, 0, 1, 3);
    const auto addRow = [criteria](const QString& before, QWidget* control, const QString& after) {
        const int row = criteria->rowCount();
        auto* label = new QLabel(before);
        label->setBuddy(control);
        criteria->addWidget(label, row, 0);
        criteria->addWidget(control, row, 1);
        if (!after.isEmpty())
            criteria->addWidget(new QLabel(after), row, 2);
    };
    addRow(QStringLiteral("Limit to &Section:"), edSection, QString());
    addRow(QStringLiteral("&Find"), edGroup, QStringLiteral("Group"));
    addRow(QStringLiteral("&Within"), edOldMan, QStringLiteral("Range"));
    addRow(QStringLiteral("&Replace with"), edNewMan, QStringLiteral("Range"));

    auto* bar = new QToolBar;
    ActionUpdate = addCommand(bar, QStringLiteral("&Update"), "ActionUpdate", [this] { BtnOkClick(); },
                              QStringLiteral("Alt+U"));
    ActionClear = addCommand(bar, QStringLiteral("C&lear"), "ActionClear", [this] { btnClearClick(); },
                             QStringLiteral("Alt+L"));
    ActionHelp = addHelp(bar, "ActionHelp", HelpContext, QStringLiteral("Alt+H"));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(criteria);
    layout->addWidget(bar);
    setFixedSize(sizeHint());
    previewKeys();
}

bool TfrmEstSpecAltPart::eventFilter(QObject* watched, QEvent* event)
{
    const bool press = event->type() == QEvent::MouseButtonPress;
    const bool release = event->type() == QEvent::MouseButtonRelease;
    if ((press || release) && static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
        const std::pair<QComboBox*, void (TfrmEstSpecAltPart::*)(Qt::MouseButton)> handlers[] = {
            {edGroup, &TfrmEstSpecAltPart::edGroupMouseUp},
            {edOldMan, &TfrmEstSpecAltPart::edOldManMouseUp},
            {edNewMan, &TfrmEstSpecAltPart::edNewManMouseUp}};
        for (const auto& [box, handler] : handlers) {
            if (watched != box)
                continue;
            // The press would open the list; the release clears it.
            if (release)
                (this->*handler)(Qt::RightButton);
            return true;
        }
    }
    return SectionDialog::eventFilter(watched, event);
}

void TfrmEstSpecAltPart::edGroupMouseUp(Qt::MouseButton button)
{
    clearOnRightButton(edGroup, button);
}

void TfrmEstSpecAltPart::edOldManMouseUp(Qt::MouseButton button)
{
    clearOnRightButton(edOldMan, button);
}

void TfrmEstSpecAltPart::edNewManMouseUp(Qt::MouseButton button)
{
    clearOnRightButton(edNewMan, button);
}

void TfrmEstSpecAltPart::btnClearClick()
{
    for (QComboBox* box : {edGroup, edOldMan, edNewMan})
        box->setCurrentIndex(0);
}

void TfrmEstSpecAltPart::BtnOkClick()
{
    if (edNewMan->currentIndex() <= 0) {
        Dialogs::information(QStringLiteral("You Must Select a Replacement Range"));
        edNewMan->setFocus();
        return;
    }
    const int sectionNo = edSection->Value();
    const WaitNotice wait(this, QStringLiteral("Specifying the alternate items..."));
    // The estimate is recalculated and re-read whether the run succeeded or not, so that the
    // window never shows figures the database no longer holds; an error is told afterwards.
    try {
        runAltParts(sectionNo);
    } catch (...) {
        EstimateWindow.EstimateData->ReCalcEstimateAndRefresh();
        throw;
    }
    EstimateWindow.EstimateData->ReCalcEstimateAndRefresh();
}

void TfrmEstSpecAltPart::runAltParts(int sectionNo)
{
    TDataModuleEstimate& data = *EstimateWindow.EstimateData;
    // A number typed is the section the list showed under it when it was typed, wherever a
    // colleague has moved it since.
    const SectionRef& section = m_section;
    if (sectionNo != 0 && section.isNone())
        throw AppError(QStringLiteral("Section %1 of estimate %2 does not exist: use 0 for the whole estimate.")
                           .arg(sectionNo)
                           .arg(data.EstimateNo));
    EstimateWindow.runProcedure(QStringLiteral("SET_ALT_PARTS"), [&](StoredProc& p) {
        p.param(QStringLiteral("ESTIMATE")).setAsString(data.EstimateNo);
        p.param(QStringLiteral("SECTIONNO")).setAsInteger(sectionNo == 0 ? 0 : data.storedSection(section).no);
        p.param(QStringLiteral("USE_MAN_GROUP")).setAsInteger(1);
        p.param(QStringLiteral("ALT_GROUP")).setValue(chosenKey(edGroup));
        p.param(QStringLiteral("OLD_MAN")).setValue(chosenKey(edOldMan));
        p.param(QStringLiteral("NEW_MAN")).setValue(chosenKey(edNewMan));
    });
    // The caller recalculates and re-reads the estimate, keeping the section on show.
}
