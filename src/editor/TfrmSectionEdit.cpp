#include "editor/TfrmSectionEdit.h"

#include "data/StoredProc.h"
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
    const Query& section = estimate.EstimateData->qrySection;
    edName = new QLineEdit(section.field(QStringLiteral("SECTIONNAME")).asString());
    edName->setObjectName(QStringLiteral("edName"));
    edName->setMaxLength(50);
    OriginalQty = static_cast<int>(section.field(QStringLiteral("SECTIONQTY")).asInteger());
    edQty = new TKelmIntEdit;
    edQty->setObjectName(QStringLiteral("edQty"));
    edQty->setValue(OriginalQty);
    cbCompleted = new QCheckBox(QStringLiteral("Completed"));
    cbCompleted->setObjectName(QStringLiteral("cbCompleted"));
    cbCompleted->setToolTip(QStringLiteral("For visual referance of completed sections"));
    cbCompleted->setChecked(section.field(QStringLiteral("COMPLETED")).asInteger() == 1);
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

void TfrmSectionEdit::edQtyChange()
{
    if (edQty->Value() >= 1)
        return;
    edQty->setValue(1);
    Dialogs::information(QStringLiteral("Value less than 1 not allowed"));
}

void TfrmSectionEdit::OKBtnClick()
{
    TDataModuleEstimate& data = *EstimateWindow.EstimateData;
    WaitCursor wait;
    const QVariant current = data.qrySection.bookmark();
    const int sectionNo = data.currentSectionNo();
    // Re-read also after a failure, so that the list never shows a state the database does not hold.
    const auto reread = [&] {
        PaintingLocked locked(&EstimateWindow);
        data.RefreshTotals();
        data.qrySection.gotoBookmark(current);
    };
    try {
        EstimateWindow.runProcedure(QStringLiteral("SPSECTION_EDIT"), [&](StoredProc& p) {
            p.param(QStringLiteral("ESTIMATE")).setAsString(data.EstimateNo);
            p.param(QStringLiteral("SECTIONNO")).setAsInteger(sectionNo);
            p.param(QStringLiteral("NEWNAME")).setAsString(edName->text());
            p.param(QStringLiteral("NEWQTY")).setAsInteger(edQty->Value());
            p.param(QStringLiteral("ORGQTY")).setAsInteger(OriginalQty);
            p.param(QStringLiteral("COMPLETED")).setAsInteger(cbCompleted->isChecked() ? 1 : 0);
            p.param(QStringLiteral("USESUBSECTIONS")).setAsInteger(0);
        });
    } catch (...) {
        reread();
        throw;
    }
    reread();
    accept();
}
