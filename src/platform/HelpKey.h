#pragma once
#include <QObject>
#include <QString>

class QWidget;

// The help key of every window of a program: F1 opens the help topic (context number) of what has
// the focus (an open menu, else the focused control), taken from the nearest widget around it that
// has a topic: a control, its window, the window that owns that one. Windows give their topic with
// setHelpContext(); the program installs one HelpKey on its application object.
class HelpKey : public QObject {
    Q_OBJECT
public:
    // program names the help folder: "Brenvo" or "DbMinder".
    HelpKey(const QString& program, QObject* parent = nullptr);
    bool eventFilter(QObject* watched, QEvent* event) override;

    static void setHelpContext(QWidget* widget, int context);
    // The topic of the widget or the nearest one around it; 0 when none has one.
    static int helpContext(const QWidget* widget);

private:
    QString m_program;
};
