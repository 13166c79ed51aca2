#include "editor/SectionDialog.h"

#include "editor/TfrmEstimate.h"
#include "platform/Desktop.h"
#include "platform/ErrorHandling.h"

#include <QAction>
#include <QKeyEvent>
#include <QToolBar>

SectionDialog::SectionDialog(TfrmEstimate& estimate, const QString& caption, const char* objectName)
    : QDialog(&estimate), EstimateWindow(estimate)
{
    setObjectName(QString::fromLatin1(objectName));
    setWindowTitle(caption);
}

QAction* SectionDialog::addCommand(QToolBar* bar, const QString& text, const char* name, std::function<void()> handler,
                                   const QString& shortcut)
{
    QAction* action = bar->addAction(text);
    action->setObjectName(QString::fromLatin1(name));
    if (!shortcut.isEmpty())
        action->setShortcut(QKeySequence(shortcut));
    connect(action, &QAction::triggered, this, guarded(std::move(handler)));
    return action;
}

QAction* SectionDialog::addHelp(QToolBar* bar, const char* name, int context, const QString& shortcut)
{
    const auto help = [context] { showHelpContext(QStringLiteral("Brenvo"), context); };
    return addCommand(bar, QStringLiteral("&Help"), name, help, shortcut);
}

void SectionDialog::previewKeys()
{
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
}

bool SectionDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape) {
            reject();
            return true;
        }
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !keepsEnter(watched)) {
            runGuarded([this] { mainAction(); });
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void SectionDialog::keyPressEvent(QKeyEvent* event)
{
    if (!eventFilter(this, event))
        QDialog::keyPressEvent(event);
}

void SectionDialog::useBoldFont()
{
    QFont bold = font();
    bold.setBold(true);
    setFont(bold);
}
