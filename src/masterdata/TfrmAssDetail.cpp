/*
 * Builds the assembly item dialog and keeps its two number boxes in step with the current row of
 * TDataModuleAssembly's qryAssDetail. FormShow copies the row's QTY, FIT, DESCRIPTION and key into
 * the boxes and fields. SaveItem reads both boxes and writes them through UpdateAssDetail. Moving
 * to the next or previous row first saves, when Auto Update is on and a box has changed. The
 * dialog filters keys for itself and every child: Alt letters trigger the four commands, and
 * Escape, Enter, Up and Down act on their release through FormKeyUp. Any text change sets
 * ItemChanged, and each FormShow clears it.
 */
#include "masterdata/TfrmAssDetail.h"

#include "data/DisplayFormat.h"
#include "data/Money.h"
#include "data/Query.h"
#include "data/UpdateSql.h"
#include "masterdata/PageControls.h"
#include "masterdata/TDataModuleAssembly.h"
#include "platform/Desktop.h"
#include "platform/ErrorHandling.h"
#include "platform/Errors.h"
#include "platform/InputError.h"
#include "platform/WindowBounds.h"
#include "shared/TKelmFloatEdit.h"

#include <QAction>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The value of a box that takes no negatives; text that is no such number is refused by name.
Money typed(TKelmFloatEdit* box)
{
    const Money value = box->figure();
    // Money() is zero, so any value below it is refused under the box's figure name: for edQty, a
    // typed -2 gives "\"-2\" is not a valid quantity: ...".
    if (value < Money())
        throw InputError(box, QStringLiteral("\"%1\" is not a valid %2: enter a number that is not negative.")
                                  .arg(box->text(), box->figureName()));
    return value;
}

QString shortest(const Field& field)
{
    // A null field shows as an empty box; any other value is formatted in the C locale with an
    // empty format, whatever the user's locale.
    return field.isNull() ? QString() : formatNumber(field.asMoney(), {}, QLocale::c());
}

using PageControls::isEnter;

} // namespace

TfrmAssDetail::TfrmAssDetail(TDataModuleAssembly& data, QWidget* parent) : QDialog(parent), m_data(data)
{
    setObjectName(QStringLiteral("frmAssDetail"));
    setWindowTitle(QStringLiteral("Edit Assembly Item Detail"));
    QFont bold = font();
    bold.setBold(true);
    // The bold font is set on the dialog itself, so the children made below inherit it.
    setFont(bold);

    auto* layout = new QVBoxLayout(this);
    Description = new QLabel(this);
    Description->setObjectName(QStringLiteral("Description"));
    layout->addWidget(Description);
    auto* boxes = new QFormLayout;
    const auto floatEdit = [&](const char* name, const QString& caption) {
        auto* e = new TKelmFloatEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setAllowNegative(false);
        boxes->addRow(PageControls::labelFor(caption, e), e);
        // Any text change marks the item, FormShow's own setText calls included; FormShow clears
        // the mark after filling the boxes.
        connect(e, &QLineEdit::textChanged, this, [this] { ItemChanged = true; });
        return e;
    };
    edQty = floatEdit("edQty", QStringLiteral("&Quantity"));
    edFit = floatEdit("edFit", QStringLiteral("&Time"));
    // As an assembly's line keeps them: quantities to four places, times to three.
    edQty->setFigureRange(FigureRange::assemblyQuantity());
    edQty->setFigureName(QStringLiteral("quantity"));
    edFit->setFigureRange(FigureRange::catalogueTime());
    edFit->setFigureName(QStringLiteral("time"));
    layout->addLayout(boxes);

    auto* rgAutoUpdate = new QGroupBox(QStringLiteral("A&uto Update"), this);
    rgAutoUpdate->setObjectName(QStringLiteral("rgAutoUpdate"));
    rgAutoUpdate->setToolTip(QStringLiteral("Auto update on record move"));
    auto* choices = new QHBoxLayout(rgAutoUpdate);
    rbAutoUpdateYes = new QRadioButton(QStringLiteral("Yes"), rgAutoUpdate);
    rbAutoUpdateNo = new QRadioButton(QStringLiteral("No"), rgAutoUpdate);
    // Auto Update starts on, so moving on after a change saves unless the user picks No.
    rbAutoUpdateYes->setChecked(true);
    choices->addWidget(rbAutoUpdateYes);
    choices->addWidget(rbAutoUpdateNo);
    layout->addWidget(rgAutoUpdate);

    auto* buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    const auto button = [&](QAction* action) {
        auto* b = new QToolButton(this);
        b->setDefaultAction(action);
        buttons->addWidget(b);
    };
    // The same four actions back the buttons here and the Alt letters in eventFilter.
    ActionUpdate = addCommand("ActionUpdate", QStringLiteral("&Update"), {}, &TfrmAssDetail::OKBtnClick);
    ActionPreviousItem = addCommand("ActionPreviousItem", QStringLiteral("&Previous"), QStringLiteral("Move to Previous Item"),
                                    &TfrmAssDetail::ActionPreviousItemExecute);
    ActionNextItem = addCommand("ActionNextItem", QStringLiteral("&Next"), QStringLiteral("Move to Next Item"),
                                &TfrmAssDetail::ActionNextItemExecute);
    ActionHelp = addCommand("ActionHelp", QStringLiteral("&Help"), {}, &TfrmAssDetail::ActionHelpExecute);
    for (QAction* action : {ActionUpdate, ActionPreviousItem, ActionNextItem, ActionHelp})
        button(action);

    // Key preview: the dialog sees every key before the control that has the focus.
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
    // The dialog filters its own events too, so keys are handled when no child has the focus.
    installEventFilter(this);
}

QAction* TfrmAssDetail::addCommand(const char* name, const QString& caption, const QString& hint,
                                   void (TfrmAssDetail::*handler)())
{
    auto* action = new QAction(caption, this);
    action->setObjectName(QString::fromLatin1(name));
    if (!hint.isEmpty())
        action->setToolTip(hint);
    // The handler is called through a member pointer, wrapped by guarded.
    connect(action, &QAction::triggered, this, guarded([this, handler] { (this->*handler)(); }));
    return action;
}

void TfrmAssDetail::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Centred on the primary work area each time the dialog is shown, after the base show.
    QRect frame = frameGeometry();
    frame.moveCenter(primaryWorkArea().center());
    move(frame.topLeft());
    // The boxes are filled with errors kept inside runGuarded, before the quantity box takes the
    // focus.
    runGuarded([this] { FormShow(); });
    edQty->setFocus(Qt::TabFocusReason);
}

void TfrmAssDetail::FormShow()
{
    const Query& items = m_data.qryAssDetail;
    // With no open list or no rows, the boxes empty and the key becomes 0 and empty text, so
    // SaveItem then writes nothing.
    const bool shown = items.active() && !items.isEmpty();
    const auto field = [&](const char* name) -> const Field* {
        return shown ? &items.field(QString::fromLatin1(name)) : nullptr;
    };
    edQty->setText(shown ? shortest(*field("QTY")) : QString());
    edFit->setText(shown ? shortest(*field("FIT")) : QString());
    Description->setText(shown ? field("DESCRIPTION")->asString() : QString());
    ItemAssID = shown ? int(field("ASSID")->asInteger()) : 0;
    ItemUN = shown ? field("UN")->asString() : QString();
    // Cleared after the setText calls above, which set it through textChanged.
    ItemChanged = false;
    // When the quantity box already has the focus, its text is selected so typing replaces it.
    if (edQty->hasFocus())
        edQty->selectAll();
}

void TfrmAssDetail::SaveItem()
{
    // With no item shown (empty ItemUN), nothing is read or written.
    if (ItemUN.isEmpty())
        return;
    // Both boxes are read before anything is written.
    const Money qty = typed(edQty);
    const Money fit = typed(edFit);
    try {
        // The key captured by FormShow is used, not whatever row the list is on now.
        m_data.UpdateAssDetail(ItemAssID, ItemUN, qty, fit);
    } catch (const DroppedChangeError&) {
        FormShow();   // what the line holds now, a colleague's change with it
        throw;
    }
    // Shows the row as it holds now and clears ItemChanged.
    FormShow();
}

void TfrmAssDetail::moveItem(bool forward)
{
    // With Auto Update on, an unsaved change is written before leaving; a failed save throws, and
    // the move does not happen.
    if (rbAutoUpdateYes->isChecked() && ItemChanged)
        SaveItem();
    Query& items = m_data.qryAssDetail;
    if (items.active() && !items.isEmpty()) {
        // At either end the row stays put: on the last of 5 rows (recNo 4), Next only shows the
        // same row again.
        if (forward && items.recNo() < items.recordCount() - 1)
            items.next();
        else if (!forward && items.recNo() > 0)
            items.prior();
    }
    // The row is always shown again, even when it did not move, which clears ItemChanged.
    FormShow();
}

void TfrmAssDetail::ActionNextItemExecute()
{
    moveItem(true);
}

void TfrmAssDetail::ActionPreviousItemExecute()
{
    moveItem(false);
}

void TfrmAssDetail::ActionHelpExecute()
{
    showHelpContext(QStringLiteral("Brenvo"), HelpContext);
}

bool TfrmAssDetail::FormKeyUp(const QKeyEvent& event)
{
    // Only plain keys are used, keypad ones included; with Shift or Ctrl they are left to others.
    if (event.modifiers() != Qt::NoModifier && event.modifiers() != Qt::KeypadModifier)
        return false;
    const int key = event.key();
    if (key == Qt::Key_Escape)
        reject();
    else if (isEnter(key))
        SaveItem();
    else if (key == Qt::Key_Down)
        ActionNextItemExecute();
    else if (key == Qt::Key_Up)
        ActionPreviousItemExecute();
    else
        return false;
    return true;
}

bool TfrmAssDetail::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // Only key events are filtered; all other events go to the base.
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress && type != QEvent::KeyRelease)
        return QDialog::eventFilter(watched, event);
    // Each key once: at the widget that has the focus, not again at its parents.
    if (watched != focusWidget() && watched != this)
        return false;
    // The dialog acts on its own events only when no child has the focus.
    if (watched == this && focusWidget())
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // Alt on its own, with no other modifier.
    if (key->modifiers() == Qt::AltModifier) {
        QAction* action = key->key() == Qt::Key_U ? ActionUpdate
                        : key->key() == Qt::Key_P ? ActionPreviousItem
                        : key->key() == Qt::Key_N ? ActionNextItem
                        : key->key() == Qt::Key_H ? ActionHelp
                                                  : nullptr;
        if (!action)
            return false;
        // The command's letter comes before any label's or group's letter.
        if (type == QEvent::ShortcutOverride)
            event->accept();
        else if (type == QEvent::KeyPress)
            action->trigger();
        // The release of an Alt command is taken as well, so it does nothing further.
        return true;
    }
    const int k = key->key();
    const bool dialogKey = k == Qt::Key_Escape || isEnter(k) || k == Qt::Key_Up || k == Qt::Key_Down;
    // Other keys, and the shortcut pass of dialog keys, go on to the focused control.
    if (!dialogKey || type == QEvent::ShortcutOverride)
        return false;
    // The press does nothing (a release follows); the release runs the command.
    if (type == QEvent::KeyRelease) {
        bool used = false;
        // A failure in the command stays inside runGuarded; the release counts as used only when
        // FormKeyUp says so.
        runGuarded([&] { used = FormKeyUp(*key); });
        return used;
    }
    // The press of a dialog key is taken, so only its release acts.
    return true;
}
