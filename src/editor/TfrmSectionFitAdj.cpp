#include "editor/TfrmSectionFitAdj.h"

#include "data/StoredProc.h"
#include "editor/ScreenGuards.h"
#include "editor/SectionList.h"
#include "editor/TDataModuleEstimate.h"
#include "editor/TfrmEstimate.h"
#include "platform/Dialogs.h"
#include "platform/ErrorHandling.h"
#include "shared/TKelmFloatEdit.h"
#include "shared/TKelmIntEdit.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QToolBar>
#include <QVBoxLayout>

TfrmSectionFitAdj::TfrmSectionFitAdj(TfrmEstimate& estimate)
    : SectionDialog(estimate, QStringLiteral("Adjust Time"), "frmSectionFitAdj")
{
    const TDataModuleEstimate& data = *estimate.EstimateData;
    edSectionNo = new TKelmIntEdit;
    edSectionNo->setObjectName(QStringLiteral("edSectionNo"));
    m_section = data.currentSection();
    edSectionNo->setValue(data.currentSectionNo());
    holdNumberedSection(edSectionNo, data.qrySection, m_section);
    edAdj = new TKelmFloatEdit;
    edAdj->setObjectName(QStringLiteral("edAdj"));
    edAdj->setAllowNegative(true);
    edTime = new TKelmFloatEdit;
    edTime->setObjectName(QStringLiteral("edTime"));
    edTime->setAllowNegative(false);
    edSectionNo->setFigureName(QStringLiteral("section number"));
    edAdj->setFigureName(QStringLiteral("percentage"));
    edTime->setFigureName(QStringLiteral("time"));
    if (data.currentSectionNo() != 0) {
        edAdj->setText(data.qrySection.field(QStringLiteral("FITADJ")).asMoney().toString(3));
        edTime->setText(data.qrySection.field(QStringLiteral("FITTIME")).asMoney().toString(3));
    } else {
        edAdj->setText(Money().toString(3));
        edTime->setText(Money().toString(3));
    }

    auto* setUsing = new QGroupBox(QStringLiteral("&Set Using"));
    setUsing->setObjectName(QStringLiteral("rgSet"));
    auto* row = new QHBoxLayout(setUsing);
    rgSet = new QButtonGroup(this);
    rgSet->setObjectName(QStringLiteral("rgSet"));
    for (const QString& item : {QStringLiteral("Percentage"), QStringLiteral("Time")}) {
        auto* button = new QRadioButton(item);
        rgSet->addButton(button, rgSet->buttons().size());
        row->addWidget(button);
    }
    rgSet->button(Time)->setChecked(true);
    connect(edAdj, &QLineEdit::textEdited, this, guarded([this] { edAdjChange(); }));
    connect(edTime, &QLineEdit::textEdited, this, guarded([this] { edTimeChange(); }));

    auto* bar = new QToolBar;
    ActionUpdate = addCommand(bar, QStringLiteral("&Update"), "ActionUpdate", [this] { OKBtnClick(); },
                              QStringLiteral("Alt+U"));
    ActionHelp = addHelp(bar, "ActionHelp", HelpContext, QStringLiteral("Alt+H"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Adjust Times for Section &Number:"), edSectionNo);
    form->addRow(QStringLiteral("Or Apply a New &Percentage:"), edAdj);
    form->addRow(QStringLiteral("Set a New &Time:"), edTime);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(setUsing);
    layout->addWidget(bar);
    previewKeys();
    edTime->setFocus();
}

void TfrmSectionFitAdj::edAdjChange()
{
    rgSet->button(Percentage)->setChecked(true);
}

void TfrmSectionFitAdj::edTimeChange()
{
    rgSet->button(Time)->setChecked(true);
}

void TfrmSectionFitAdj::OKBtnClick()
{
    TDataModuleEstimate& data = *EstimateWindow.EstimateData;
    const int sectionNo = edSectionNo->Value();
    const Money percentage = edAdj->figure();
    const Money time = edTime->figure();
    // The number typed is one the section list showed: the section adjusted is the one it showed
    // under that number when it was typed, found when the adjustment is made by its identity (a
    // colleague may have moved it since, or deleted it).
    const SectionRef section = sectionNo > 0 ? m_section : SectionRef();
    if (section.isNone()) {
        Dialogs::information(QStringLiteral("Section %1 does not exist in this estimate.").arg(sectionNo));
        edSectionNo->setFocus();
        return;
    }
    WaitCursor wait;
    try {
        EstimateWindow.runProcedure(QStringLiteral("SET_SECTION_FITTIME"), [&](StoredProc& p) {
            p.param(QStringLiteral("ESTIMATE")).setAsString(data.EstimateNo);
            p.param(QStringLiteral("SECTIONNO")).setAsInteger(data.storedSection(section).no);
            p.param(QStringLiteral("SUBSECTIONNO")).setAsInteger(0);
            p.param(QStringLiteral("PERCENTAGE")).setAsMoney(percentage);
            p.param(QStringLiteral("NEW_TIME")).setAsMoney(time);
            p.param(QStringLiteral("USE")).setAsString(rgSet->checkedId() == Percentage ? QStringLiteral("P")
                                                                                       : QStringLiteral("T"));
        });
    } catch (const SectionGoneError&) {
        // The list is read again, so that the numbers the user types next are the ones it shows.
        EstimateWindow.RefreshTotalsKeepingSection();
        throw;
    }
    EstimateWindow.RefreshTotalsKeepingSection();
    accept();
}
