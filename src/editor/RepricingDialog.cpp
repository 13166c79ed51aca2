#include "editor/RepricingDialog.h"

#include "data/Query.h"
#include "data/StoredProc.h"
#include "editor/TfrmEstimate.h"
#include "platform/ErrorHandling.h"
#include "platform/HelpKey.h"
#include "platform/WindowBounds.h"
#include "platform/WaitNotice.h"
#include "shared/TDataModuleData.h"

#include <QAction>
#include <QComboBox>
#include <QToolBar>
#include <QVBoxLayout>

RepricingDialog::RepricingDialog(TfrmEstimate& estimate, const QString& caption, const char* objectName)
    : SectionDialog(estimate, caption, objectName)
{
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
}

void RepricingDialog::arrange(QLayout* controls, const QString& actionText, const char* actionShortcut,
                              int helpContext)
{
    HelpKey::setHelpContext(this, helpContext);
    auto* bar = new QToolBar;
    ActionUpdate = addCommand(bar, actionText, "ActionUpdate", [this] { mainAction(); },
                              QString::fromLatin1(actionShortcut));
    ActionHelp = addHelp(bar, "ActionHelp", helpContext, QStringLiteral("Alt+H"));
    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // The fixed size follows the controls; the caption asks for its own width in the title bar.
    layout->addStrut(titleBarWidth(this));
    layout->addLayout(controls);
    layout->addWidget(bar);
    previewKeys();
}

void RepricingDialog::showEvent(QShowEvent* event)
{
    SectionDialog::showEvent(event);
    QRect frame = frameGeometry();
    frame.moveCenter(primaryWorkArea().center());
    move(frame.topLeft());
}

void RepricingDialog::runRepricing(const QString& procedure, const std::function<void(StoredProc&)>& setInputs)
{
    const WaitNotice wait(this, QStringLiteral("Repricing the estimate..."));
    EstimateWindow.runProcedure(procedure, setInputs);
    EstimateWindow.RefreshTotalsKeepingSection();
}

void RepricingDialog::fillLookup(QComboBox* lookup, const Query& list, const QString& keyField,
                                 const QString& shownField, const QVariant& select)
{
    lookup->clear();
    if (list.active()) {
        const QStringList names = list.fieldNames();
        const int key = static_cast<int>(names.indexOf(keyField));
        const int shown = static_cast<int>(names.indexOf(shownField));
        for (int row = 0; row < list.recordCount(); ++row)
            lookup->addItem(list.value(row, shown).toString(), list.value(row, key));
    }
    lookup->setCurrentIndex(select.isValid() ? lookup->findData(select) : -1);
}

QVariant RepricingDialog::lookupKey(const QComboBox* lookup)
{
    return lookup->currentIndex() < 0 ? QVariant() : lookup->currentData();
}

QComboBox* RepricingDialog::supplierLookup(TDataModuleData& lookups, const QString& hint)
{
    auto* lookup = new QComboBox;
    lookup->setObjectName(QStringLiteral("edSup"));
    if (!hint.isEmpty())
        lookup->setToolTip(hint);
    // A list that cannot be read is reported; the dialog opens all the same.
    runGuarded([&] {
        if (lookups.dbData.connected()) {
            lookups.qrySupplier.close();
            lookups.qrySupplier.open();
        }
        fillLookup(lookup, lookups.qrySupplier, QStringLiteral("ID"), QStringLiteral("NAME"), 1);
    });
    return lookup;
}
