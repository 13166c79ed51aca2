#include "editor/TfrmSectionEdit.h"

#include "data/Query.h"
#include "data/StoredProc.h"
#include "editor/LineAmounts.h"
#include "editor/ScreenGuards.h"
#include "editor/TDataModuleEstimate.h"
#include "editor/TfrmEstimate.h"
#include "platform/Dialogs.h"
#include "platform/ErrorHandling.h"
#include "shared/TKelmIntEdit.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QToolBar>
#include <QVBoxLayout>

TfrmSectionEdit::TfrmSectionEdit(TfrmEstimate& estimate)
    : SectionDialog(estimate, QStringLiteral("Edit Section"), "frmSectionEdit")
{
    edName = new QLineEdit;
    edName->setObjectName(QStringLiteral("edName"));
    edName->setMaxLength(50);
    edQty = new TKelmIntEdit;
    edQty->setObjectName(QStringLiteral("edQty"));
    // A section is counted in a SMALLINT: its messages speak of the quantity of a section.
    edQty->setFigureRange(FigureRange::smallInt());
    edQty->setFigureName(QStringLiteral("quantity of a section"));
    cbCompleted = new QCheckBox(QStringLiteral("Completed"));
    cbCompleted->setObjectName(QStringLiteral("cbCompleted"));
    cbCompleted->setToolTip(QStringLiteral("For visual referance of completed sections"));
    FormShow();
    connect(edQty, &QLineEdit::textEdited, this, guarded([this] { edQtyChange(); }));

    auto* bar = new QToolBar;
    ActionUpdate = addCommand(bar, QStringLiteral("&Update"), "ActionUpdate", [this] { OKBtnClick(); },
                              QStringLiteral("Alt+U"));
    Action1 = addHelp(bar, "Action1", HelpContext);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Name"), edName);
    form->addRow(QStringLiteral("&Quantity"), edQty);
    form->addRow(QString(), cbCompleted);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(bar);
    previewKeys();
}

std::tuple<QString, int, bool> TfrmSectionEdit::readSection() const
{
    const Query& section = EstimateWindow.EstimateData->qrySection;
    return {section.field(QStringLiteral("SECTIONNAME")).asString(),
            static_cast<int>(section.field(QStringLiteral("SECTIONQTY")).asInteger()),
            section.field(QStringLiteral("COMPLETED")).asInteger() == 1};
}

void TfrmSectionEdit::FormShow()
{
    Section = EstimateWindow.EstimateData->currentSection();
    std::tie(OriginalName, OriginalQty, OriginalCompleted) = readSection();
    edName->setText(OriginalName);
    edQty->setValue(OriginalQty);
    cbCompleted->setChecked(OriginalCompleted);
}

void TfrmSectionEdit::edQtyChange()
{
    // A quantity too large for a section is left for Update to refuse with the largest one.
    const FigureRange::Reading typed = edQty->reading();
    if (typed.verdict == FigureRange::Verdict::TooLarge || (typed.ok() && typed.value >= Money(1)))
        return;
    edQty->setValue(1);
    Dialogs::information(QStringLiteral("Value less than 1 not allowed"));
}

void TfrmSectionEdit::OKBtnClick()
{
    TDataModuleEstimate& data = *EstimateWindow.EstimateData;
    const int qty = edQty->Value();
    if (qty != OriginalQty)
        refuseTooManyCopies();
    WaitCursor wait;
    // Re-read also after a failure, so that the list never shows a state the database does not hold.
    // The list returns to the section edited (by its identity, wherever it stands now).
    const auto reread = [this] { EstimateWindow.RefreshTotalsKeepingSection(); };
    try {
        // The procedure writes only what the user changed from what the dialog read, and refuses
        // when another user changed that since; it is given the section the dialog read, wherever a
        // colleague has moved it since.
        EstimateWindow.runProcedure(QStringLiteral("SPSECTION_EDIT"), [&](StoredProc& p) {
            p.param(QStringLiteral("ESTIMATE")).setAsString(data.EstimateNo);
            p.param(QStringLiteral("SECTIONNO")).setAsInteger(data.storedSection(Section).no);
            p.param(QStringLiteral("NEWNAME")).setAsString(edName->text());
            p.param(QStringLiteral("NEWQTY")).setAsInteger(qty);
            p.param(QStringLiteral("ORGQTY")).setAsInteger(OriginalQty);
            p.param(QStringLiteral("COMPLETED")).setAsInteger(cbCompleted->isChecked() ? 1 : 0);
            p.param(QStringLiteral("USESUBSECTIONS")).setAsInteger(0);
            p.param(QStringLiteral("ORGNAME")).setAsString(OriginalName);
            p.param(QStringLiteral("ORGCOMPLETED")).setAsInteger(OriginalCompleted ? 1 : 0);
        });
    } catch (const SectionGoneError&) {
        // Nothing is left to edit: the list shows the sections as they are and the dialog closes.
        reread();
        reject();
        throw;
    } catch (...) {
        // When another user changed the section, the boxes show it as it is now stored, for the user
        // to make the change again; otherwise they keep what was typed.
        reread();
        if (data.currentSection().id == Section.id &&
            readSection() != std::tuple{OriginalName, OriginalQty, OriginalCompleted})
            FormShow();
        throw;
    }
    reread();
    accept();
}

void TfrmSectionEdit::refuseTooManyCopies()
{
    TDataModuleEstimate& data = *EstimateWindow.EstimateData;
    // One copy of the section, as stored: what its lines make, and their time at its rates.
    // Only read, by the section's identity, without taking the estimate's lock: the edit itself
    // takes it, and tells when the section is gone.
    Query copy(data.dbEstimate, QStringLiteral("SELECT TRADE, COST, FITTIME, COMTIME, MAINTTIME, FITCOST, COMCOST, "
                                               "MAINTCOST FROM SECTIONMARKUP WHERE ESTIMATE = :ESTIMATE AND SECTIONID = "
                                               ":SECTIONID"));
    copy.param(QStringLiteral("ESTIMATE")).setAsString(data.EstimateNo);
    copy.param(QStringLiteral("SECTIONID")).setAsInteger(Section.id);
    copy.open();
    if (copy.isEmpty())
        return;
    const auto money = [&copy](const char* name) { return copy.field(QString::fromLatin1(name)).asMoney(); };
    // Its goods and times, and their cost at the section's rates, each as a line of one.
    ItemEditMath::LineFigures goods, labour;
    goods.qty = labour.qty = Money(1);
    goods.trade = money("TRADE");
    goods.cost = money("COST");
    goods.fit = money("FITTIME");
    goods.com = money("COMTIME");
    goods.maint = money("MAINTTIME");
    labour.trade = money("FITCOST");
    labour.cost = money("COMCOST");
    labour.maint = money("MAINTCOST");
    copy.close();
    const auto fits = [&](Money copies) {
        for (ItemEditMath::LineFigures amounts : {goods, labour}) {
            amounts.copies = copies;
            if (!ItemEditMath::amountsFit(amounts))
                return false;
        }
        return true;
    };
    if (!fits(edQty->figure()))
        throw LineAmounts::tooLarge(edQty, edQty->figureRange(), fits,
                                    QStringLiteral("the amounts of its lines for all its copies (their prices, costs "
                                                   "and times, and their time at the section's rates)"));
}
