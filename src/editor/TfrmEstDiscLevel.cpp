/*
 * Shows one radio button per discount level, checks the level the estimate header holds, and on
 * the main action runs SET_DISCOUNT_LEVEL with the estimate number and the id of the checked
 * button. The constructor builds the buttons first and only then runs FormCreate, because
 * FormCreate looks a button up by its id. mainAction calls BitBtn1Click.
 */
#include "editor/TfrmEstDiscLevel.h"

#include "data/StoredProc.h"
#include "editor/TDataModuleEstimate.h"
#include "editor/TfrmEstimate.h"
#include "platform/ErrorHandling.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// The order of this list fixes each level's button id, since the constructor gives the n-th entry
// id n; reordering it changes which level number is sent to the procedure.
const QStringList Levels{
    QStringLiteral("Normal Estimating Discount"),
    QStringLiteral("Supplier/Discount Level One"),
    QStringLiteral("Supplier/Discount Level Two"),
    QStringLiteral("Supplier/Discount Level Three"),
    QStringLiteral("Supplier/Discount Level Four"),
    QStringLiteral("Supplier/Discount Level Five"),
    QStringLiteral("Supplier/Discount Level Six"),
    QStringLiteral("Supplier/Discount Level Seven"),
    QStringLiteral("Supplier/Discount Level Eight"),
    QStringLiteral("Supplier/Discount Level Nine"),
    QStringLiteral("Supplier/Discount Level Ten"),
    QStringLiteral("Best Supplier Discount (within level 1-10)"),
    QStringLiteral("Worst Supplier Discount (within level 1-10)"),
};

} // namespace

TfrmEstDiscLevel::TfrmEstDiscLevel(TfrmEstimate& estimate)
    : RepricingDialog(estimate, QStringLiteral("Supplier Discount Level"), "frmEstDiscLevel")
{
    auto* box = new QGroupBox(QStringLiteral("&Use: "));
    box->setObjectName(QStringLiteral("rgDisc_Level"));
    box->setToolTip(QStringLiteral("Select new discount level to re-evaluate estimate at"));
    auto* column = new QVBoxLayout(box);
    rgDisc_Level = new QButtonGroup(this);
    rgDisc_Level->setObjectName(QStringLiteral("rgDisc_Level"));
    for (const QString& level : Levels) {
        auto* button = new QRadioButton(level);
        // The id is the number of buttons already in the group, so the first entry gets 0 and
        // "Best Supplier Discount" gets 11, keeping ids equal to positions in Levels.
        rgDisc_Level->addButton(button, static_cast<int>(rgDisc_Level->buttons().size()));
        column->addWidget(button);
    }

    auto* controls = new QVBoxLayout;
    controls->addWidget(new QLabel(QStringLiteral("Re-evaluate Estimate Supplier/Discount Level")));
    controls->addWidget(box);
    arrange(controls, QStringLiteral("&Re-Evaluate"), "Alt+R", HelpContext);
    runGuarded([this] { FormCreate(); });
}

void TfrmEstDiscLevel::FormCreate()
{
    TDataModuleEstimate& data = *EstimateWindow.EstimateData;
    data.OpenHeader();
    const Field& level = data.qryHeader.field(QStringLiteral("DISCLEVEL"));
    // A null DISCLEVEL, or a number with no button such as 13 (button() then returns null), leaves
    // every button unchecked.
    if (QAbstractButton* button = level.isNull() ? nullptr : rgDisc_Level->button(int(level.asInteger()))) {
        button->setChecked(true);
        button->setFocus();
    }
}

void TfrmEstDiscLevel::BitBtn1Click()
{
    const int level = rgDisc_Level->checkedId();
    // checkedId is -1 while no button is checked, which happens when the header level was null or
    // unknown and the user chose none; nothing is run then.
    if (level < 0)
        return;
    TDataModuleEstimate& data = *EstimateWindow.EstimateData;
    runRepricing(QStringLiteral("SET_DISCOUNT_LEVEL"), [&](StoredProc& p) {
        p.param(QStringLiteral("ESTIMATE")).setAsString(data.EstimateNo);
        p.param(QStringLiteral("DISC_LEVEL")).setAsInteger(level);
    });
}
