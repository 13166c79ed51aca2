#pragma once
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

class QColor;
class QPrinter;
class QWidget;

// Every message box, input box and file dialog of both programs goes through this one layer, so that:
//  - "\r" in a message is shown as a line break;
//  - once the application is terminating, every dialog returns at once with its negative answer;
//  - tests can script the answers and read what was shown, and no test ever blocks on a modal box.
class Dialogs {
public:
    enum class Kind { Error, Warning, Information, Confirmation, InputBox, InputQuery, OpenFile, SaveFile, Print, Color };
    enum Button { Ok = 0x1, Cancel = 0x2, Yes = 0x4, No = 0x8, Abort = 0x10, Retry = 0x20, Ignore = 0x40 };
    using Buttons = int;

    struct FileOptions {
        QString caption;
        QString directory;
        QString fileName;
        QString filter;            // Qt filter text, e.g. "Firebird database (*.fdb *.FDB);;All files (*)"
        QString defaultSuffix;     // e.g. "FDB"
        QString selectedFilter;    // the filter entry shown first (default: the first)
    };

    // What a dialog showed, recorded while scripted.
    struct Shown {
        Kind kind;
        QString text;              // message or prompt, exactly as the caller passed it
        QString caption;
    };

    static void error(const QString& text);
    static void warning(const QString& text);
    static void information(const QString& text);
    // A message with a choice of buttons; returns the button pressed (Cancel/No when terminating).
    static Button message(Kind kind, const QString& text, Buttons buttons, Button defaultButton);
    static Button confirm(const QString& text, Buttons buttons = Yes | No, Button defaultButton = Yes)
    {
        return message(Kind::Confirmation, text, buttons, defaultButton);
    }
    // True when the user pressed OK; value is changed only then.
    static bool inputQuery(const QString& caption, const QString& prompt, QString& value);
    // The typed text, or defaultValue when cancelled.
    static QString inputBox(const QString& caption, const QString& prompt, const QString& defaultValue);
    // The chosen path, or empty when cancelled.
    static QString openFile(const FileOptions& options);
    // chosenFilter, when given, receives the filter entry selected when the user confirmed.
    static QString saveFile(const FileOptions& options, QString* chosenFilter = nullptr);
    // Shows the print dialog for printer; true when the user confirmed.
    static bool print(QPrinter* printer);
    // The colour dialog starting at `color`; true when the user pressed OK, and only then is
    // `color` changed.
    static bool chooseColor(QColor& color);

    // The parent of the dialogs (the main window once it exists).
    static void setParent(QWidget* parent);

    // Termination: every dialog after this returns its negative answer without showing anything.
    static void setTerminating(bool terminating);
    static bool terminating();

    // An unattended run, which nobody watches: no dialog waits for an answer. Every message is handed
    // to report instead and takes its negative answer; input and file dialogs are cancelled. An empty
    // function ends it.
    static void setUnattended(std::function<void(const QString& text)> report);

    // Scripting for tests. While scripted nothing is shown: each dialog records what it would show and
    // takes the next queued answer: a Button (as int) for messages; for input dialogs a QString (OK
    // with that text) or a null QVariant (Cancel); for file dialogs the chosen path (empty: cancelled), or for a save dialog
    // a list of the path and the chosen filter entry;
    // a bool for print dialogs; for the colour dialog a QColor (OK with it) or a null QVariant
    // (Cancel). With no answer queued it takes the default button, OK with the value
    // unchanged, no file, or a confirmed print dialog.
    static void setScripted(bool scripted);
    static bool scripted();
    static void queueAnswer(const QVariant& answer);
    static QList<Shown> shown();
    static QStringList shownTexts();
    static void clearScript();
    // Called while scripted, before an answer is taken (e.g. to act on a modal window's state).
    static void setOnShow(std::function<void(const Shown&)> hook);
};
