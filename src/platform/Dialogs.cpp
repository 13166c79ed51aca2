#include "platform/Dialogs.h"

#include "platform/WindowBounds.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QGridLayout>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QQueue>

namespace {

struct State {
    QPointer<QWidget> parent;
    bool terminating = false;
    bool scripted = false;
    QQueue<QVariant> answers;
    QList<Dialogs::Shown> shown;
    std::function<void(const Dialogs::Shown&)> onShow;
    std::function<void(const QString&)> unattended;
};

State& state()
{
    static State s;
    return s;
}

// A scripted dialog records what it would show and takes the next queued answer, if any.
std::optional<QVariant> scriptedAnswer(Dialogs::Kind kind, const QString& text, const QString& caption)
{
    State& s = state();
    const Dialogs::Shown shown{kind, text, caption};
    s.shown.append(shown);
    if (s.onShow)
        s.onShow(shown);
    if (s.answers.isEmpty())
        return std::nullopt;
    return s.answers.dequeue();
}

QString displayText(const QString& text)
{
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(u'\r', u'\n');
    return t;
}

QString captionFor(Dialogs::Kind kind)
{
    switch (kind) {
    case Dialogs::Kind::Error: return QStringLiteral("Error");
    case Dialogs::Kind::Warning: return QStringLiteral("Warning");
    case Dialogs::Kind::Information: return QStringLiteral("Information");
    default: return QStringLiteral("Confirm");
    }
}

QMessageBox::Icon iconFor(Dialogs::Kind kind)
{
    switch (kind) {
    case Dialogs::Kind::Error: return QMessageBox::Critical;
    case Dialogs::Kind::Warning: return QMessageBox::Warning;
    case Dialogs::Kind::Information: return QMessageBox::Information;
    default: return QMessageBox::Question;
    }
}

const QList<QPair<Dialogs::Button, QMessageBox::StandardButton>>& buttonMap()
{
    static const QList<QPair<Dialogs::Button, QMessageBox::StandardButton>> map{
        {Dialogs::Ok, QMessageBox::Ok},         {Dialogs::Cancel, QMessageBox::Cancel},
        {Dialogs::Yes, QMessageBox::Yes},       {Dialogs::No, QMessageBox::No},
        {Dialogs::Abort, QMessageBox::Abort},   {Dialogs::Retry, QMessageBox::Retry},
        {Dialogs::Ignore, QMessageBox::Ignore},
    };
    return map;
}

// A message box sizes itself to its text and leaves a short one ("Part Not Found!") too little title
// bar for its caption, which the window manager then cuts in the middle ("Info... ion"). The box's
// layout is given the width the caption needs, which the box's own sizing keeps.
void keepCaptionWhole(QMessageBox& box)
{
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid)
        return;
    const QMargins margins = grid->contentsMargins();
    const int width = titleBarWidth(&box) - margins.left() - margins.right();
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Fixed, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

// Whether a dialog gives its negative answer at once instead of waiting for the user.
bool answersAtOnce()
{
    return state().terminating || state().unattended;
}

// The answer a dialog gives when it may not wait for the user.
Dialogs::Button negativeAnswer(Dialogs::Buttons buttons)
{
    for (Dialogs::Button b : {Dialogs::Cancel, Dialogs::No, Dialogs::Abort, Dialogs::Ignore, Dialogs::Ok})
        if (buttons & b) return b;
    return Dialogs::Cancel;
}

// The chosen path (empty: cancelled); chosenFilter, when given, receives the filter entry the
// user left selected. A scripted answer is the path, or a list of the path and the filter entry.
QString runFileDialog(bool save, const Dialogs::FileOptions& o, QString* chosenFilter = nullptr)
{
    const Dialogs::Kind kind = save ? Dialogs::Kind::SaveFile : Dialogs::Kind::OpenFile;
    if (answersAtOnce())
        return {};
    const QString preselected = o.selectedFilter.isEmpty() ? o.filter.section(QStringLiteral(";;"), 0, 0) : o.selectedFilter;
    if (state().scripted) {
        const auto a = scriptedAnswer(kind, o.fileName, o.caption);
        const QStringList answer = a ? a->toStringList() : QStringList();
        if (chosenFilter)
            *chosenFilter = answer.size() > 1 ? answer.at(1) : preselected;
        return answer.value(0);
    }
    QFileDialog dialog(state().parent, o.caption, o.directory, o.filter);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(o.defaultSuffix);
    if (!preselected.isEmpty())
        dialog.selectNameFilter(preselected);
    if (!o.fileName.isEmpty())
        dialog.selectFile(o.fileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    if (chosenFilter)
        *chosenFilter = dialog.selectedNameFilter();
    return dialog.selectedFiles().constFirst();
}

} // namespace

void Dialogs::error(const QString& text) { message(Kind::Error, text, Ok, Ok); }
void Dialogs::warning(const QString& text) { message(Kind::Warning, text, Ok, Ok); }
void Dialogs::information(const QString& text) { message(Kind::Information, text, Ok, Ok); }

Dialogs::Button Dialogs::message(Kind kind, const QString& text, Buttons buttons, Button defaultButton)
{
    if (state().unattended)
        state().unattended(text);
    if (answersAtOnce())
        return negativeAnswer(buttons);
    if (state().scripted) {
        const auto a = scriptedAnswer(kind, text, captionFor(kind));
        return a ? static_cast<Button>(a->toInt()) : defaultButton;
    }
    QMessageBox box(iconFor(kind), captionFor(kind), displayText(text), QMessageBox::NoButton, state().parent);
    for (const auto& [ours, qt] : buttonMap())
        if (buttons & ours) box.addButton(qt);
    for (const auto& [ours, qt] : buttonMap())
        if (ours == defaultButton) box.setDefaultButton(qt);
    keepCaptionWhole(box);
    const int result = box.exec();
    for (const auto& [ours, qt] : buttonMap())
        if (result == qt) return ours;
    return negativeAnswer(buttons);
}

bool Dialogs::inputQuery(const QString& caption, const QString& prompt, QString& value)
{
    if (answersAtOnce())
        return false;
    if (state().scripted) {
        const auto a = scriptedAnswer(Kind::InputQuery, prompt, caption);
        if (!a || a->isNull())
            return a.has_value() ? false : true;   // no queued answer: OK with the value unchanged
        value = a->toString();
        return true;
    }
    bool ok = false;
    const QString typed = QInputDialog::getText(state().parent, caption, displayText(prompt), QLineEdit::Normal, value, &ok);
    if (ok)
        value = typed;
    return ok;
}

QString Dialogs::inputBox(const QString& caption, const QString& prompt, const QString& defaultValue)
{
    QString value = defaultValue;
    return inputQuery(caption, prompt, value) ? value : defaultValue;
}

QString Dialogs::openFile(const FileOptions& options) { return runFileDialog(false, options); }
QString Dialogs::saveFile(const FileOptions& options, QString* chosenFilter)
{
    return runFileDialog(true, options, chosenFilter);
}

bool Dialogs::print(QPrinter* printer)
{
    if (answersAtOnce())
        return false;
    if (state().scripted) {
        const auto a = scriptedAnswer(Kind::Print, QString(), QStringLiteral("Print"));
        return a ? a->toBool() : true;
    }
    QPrintDialog dialog(printer, state().parent);
    return dialog.exec() == QDialog::Accepted;
}

bool Dialogs::chooseColor(QColor& color)
{
    if (answersAtOnce())
        return false;
    if (state().scripted) {
        const auto a = scriptedAnswer(Kind::Color, QString(), QStringLiteral("Color"));
        if (!a)
            return true;   // no queued answer: OK with the colour unchanged
        if (a->isNull())
            return false;
        color = a->value<QColor>();
        return true;
    }
    const QColor chosen = QColorDialog::getColor(color, state().parent);
    if (!chosen.isValid())
        return false;
    color = chosen;
    return true;
}

void Dialogs::setParent(QWidget* parent) { state().parent = parent; }
void Dialogs::setTerminating(bool terminating) { state().terminating = terminating; }
bool Dialogs::terminating() { return state().terminating; }
void Dialogs::setUnattended(std::function<void(const QString&)> report) { state().unattended = std::move(report); }
void Dialogs::setScripted(bool scripted) { state().scripted = scripted; }
bool Dialogs::scripted() { return state().scripted; }
void Dialogs::queueAnswer(const QVariant& answer) { state().answers.enqueue(answer); }
QList<Dialogs::Shown> Dialogs::shown() { return state().shown; }

QStringList Dialogs::shownTexts()
{
    QStringList texts;
    for (const Shown& s : state().shown)
        texts << s.text;
    return texts;
}

void Dialogs::clearScript()
{
    state().answers.clear();
    state().shown.clear();
    state().onShow = nullptr;
}

void Dialogs::setOnShow(std::function<void(const Shown&)> hook) { state().onShow = std::move(hook); }
