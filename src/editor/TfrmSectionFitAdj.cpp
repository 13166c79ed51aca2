#include "editor/TfrmSectionFitAdj.h"

#include "data/Query.h"
#include "data/StoredProc.h"
#include "editor/LineAmounts.h"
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
    edSectionNo->loadFigure(Money(data.currentSectionNo()), QStringLiteral("0"));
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
    // Below -100 % every time would turn negative; a time is never negative.
    edAdj->setFigureRange(FigureRange::money().withLowest(Money(-100)));
    edTime->setFigureRange(FigureRange::money().withLowest(Money()));
    // The boxes show three decimals of what is stored, and give back the stored figures untouched.
    const bool section = data.currentSectionNo() != 0;
    const auto stored = [&](const char* column) {
        return section ? data.qrySection.field(QString::fromLatin1(column)).asMoney() : Money();
    };
    const QString threeDecimals = QStringLiteral("0.000");
    edAdj->loadFigure(stored("FITADJ"), threeDecimals);
    edTime->loadFigure(stored("FITTIME"), threeDecimals);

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
    const bool byPercentage = rgSet->checkedId() == Percentage;
    // The section shown, left as it was: nothing to set (the time shown is itself a sum rounded, so
    // setting it back would move the adjustment).
    if (!edSectionNo->changed() && !(byPercentage ? edAdj->changed() : edTime->changed())) {
        accept();
        return;
    }
    // The number typed is one the section list showed: the section adjusted is the one it showed
    // under that number when it was typed, found when the adjustment is made by its identity (a
    // colleague may have moved it since, or deleted it).
    const SectionRef section = sectionNo > 0 ? m_section : SectionRef();
    if (section.isNone()) {
        Dialogs::information(QStringLiteral("Section %1 does not exist in this estimate.").arg(sectionNo));
        edSectionNo->setFocus();
        return;
    }
    refuseTooLarge(section, byPercentage);
    WaitCursor wait;
    try {
        EstimateWindow.runProcedure(QStringLiteral("SET_SECTION_FITTIME"), [&](StoredProc& p) {
            p.param(QStringLiteral("ESTIMATE")).setAsString(data.EstimateNo);
            p.param(QStringLiteral("SECTIONNO")).setAsInteger(data.storedSection(section).no);
            p.param(QStringLiteral("SUBSECTIONNO")).setAsInteger(0);
            p.param(QStringLiteral("PERCENTAGE")).setAsMoney(percentage);
            p.param(QStringLiteral("NEW_TIME")).setAsMoney(time);
            p.param(QStringLiteral("USE")).setAsString(byPercentage ? QStringLiteral("P") : QStringLiteral("T"));
        });
    } catch (const SectionGoneError&) {
        // The list is read again, so that the numbers the user types next are the ones it shows.
        EstimateWindow.RefreshTotalsKeepingSection();
        throw;
    }
    EstimateWindow.RefreshTotalsKeepingSection();
    accept();
}

void TfrmSectionFitAdj::refuseTooLarge(const SectionRef& section, bool byPercentage)
{
    TDataModuleEstimate& data = *EstimateWindow.EstimateData;
    // One copy of the section as stored, read by its identity (the adjustment itself takes the
    // estimate's lock): its time, the time before its adjustment, and their cost at its rates.
    Query copy(data.dbEstimate, QStringLiteral("SELECT SECTIONQTY, FITTIME, FITADJ, FITCOST FROM SECTIONMARKUP WHERE "
                                               "ESTIMATE = :ESTIMATE AND SECTIONID = :SECTIONID"));
    copy.param(QStringLiteral("ESTIMATE")).setAsString(data.EstimateNo);
    copy.param(QStringLiteral("SECTIONID")).setAsInteger(section.id);
    copy.open();
    if (copy.isEmpty())
        return;
    const auto money = [&copy](const char* name) { return copy.field(QString::fromLatin1(name)).asMoney(); };
    const Money copies = Money::fromInt(copy.field(QStringLiteral("SECTIONQTY")).asInteger());
    const Money time = money("FITTIME");
    const Money scale = Money(100) + money("FITADJ");
    const Money unadjusted = scale.isZero() ? Money() : Money::mulDiv(time, Money(100), scale);
    const Money rate = time.isZero() ? Money() : money("FITCOST") / time;
    copy.close();
    // A copy's time under a figure of the box, for all copies and at the section's rates.
    const auto fits = [&](Money typed) {
        ItemEditMath::LineFigures amounts;
        amounts.qty = Money(1);
        amounts.copies = copies;
        amounts.labourRate = rate;
        if (byPercentage) {
            amounts.fit = Money::mulDiv(unadjusted, Money(100) + typed, Money(100));
        } else {
            amounts.fit = typed;
            if (!unadjusted.isZero())
                (void)Money::mulDiv(typed, Money(100), unadjusted);   // the adjustment it makes
        }
        return ItemEditMath::amountsFit(amounts);
    };
    KelmEdit* box = byPercentage ? static_cast<KelmEdit*>(edAdj) : edTime;
    const auto held = [&] {
        try {
            return fits(box->figure());
        } catch (const MoneyError&) {
            return false;
        }
    };
    if (!held())
        throw LineAmounts::tooLarge(box, box->figureRange(), fits,
                                    QStringLiteral("the section's time for all its copies, its cost at the section's "
                                                   "rates and the adjustment it makes"));
}
