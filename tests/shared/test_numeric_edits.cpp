// The numeric edit boxes, driven through real key, focus, paste, drop and input-method events on
// offscreen widgets.
#include "shared/TKelmCurrEdit.h"
#include "TestSupport.h"
#include "shared/TKelmDigitEdit.h"
#include "shared/TKelmFloatEdit.h"
#include "shared/TKelmIntEdit.h"
#include "data/DisplayFormat.h"
#include "platform/Dialogs.h"
#include "platform/ErrorHandling.h"
#include "platform/InputError.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDropEvent>
#include <QFormLayout>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <cmath>
#include <limits>
#include <memory>

namespace {

const QStringList& allKinds()
{
    static const QStringList kinds{QStringLiteral("int"), QStringLiteral("float"), QStringLiteral("digit"),
                                   QStringLiteral("curr")};
    return kinds;
}

KelmEdit* makeEdit(const QString& kind, QWidget* parent)
{
    if (kind == u"int")
        return new TKelmIntEdit(parent);
    if (kind == u"float")
        return new TKelmFloatEdit(parent);
    if (kind == u"digit")
        return new TKelmDigitEdit(parent);
    if (kind == u"curr")
        return new TKelmCurrEdit(parent);
    qFatal("unknown edit kind");
}

void setAllowNegative(KelmEdit* edit, bool allow)
{
    if (auto* f = qobject_cast<TKelmFloatEdit*>(edit))
        f->setAllowNegative(allow);
    if (auto* c = qobject_cast<TKelmCurrEdit*>(edit))
        c->setAllowNegative(allow);
}

// Where the caret stands before typing: "end" (no selection), "start", "all" (whole text
// selected) or "a-b" (characters a..b-1 selected).
void placeCaret(QLineEdit* edit, const QString& caret)
{
    if (caret == u"end")
        edit->end(false);
    else if (caret == u"start")
        edit->home(false);
    else if (caret == u"all")
        edit->selectAll();
    else {
        const QStringList range = caret.split(u'-');
        edit->setSelection(range[0].toInt(), range[1].toInt() - range[0].toInt());
    }
}

// A window with the edit under test followed by a plain edit that takes the focus on Tab.
struct Window {
    std::unique_ptr<QWidget> widget{new QWidget};
    KelmEdit* edit = nullptr;
    QLineEdit* next = nullptr;

    explicit Window(const QString& kind)
    {
        auto* layout = new QVBoxLayout(widget.get());
        edit = makeEdit(kind, widget.get());
        next = new QLineEdit(widget.get());
        layout->addWidget(edit);
        layout->addWidget(next);
        widget->show();
        if (!TestSupport::activate(widget.get()))
            qFatal("window did not become active");
        edit->setFocus();
    }
};

} // namespace

class TestNumericEdits : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void newControlShowsZero();
    void typing_data();
    void typing();
    void controlCharactersRefused_data();
    void controlCharactersRefused();
    void ctrlASelectsAll_data();
    void ctrlASelectsAll();
    void dialogKeysPassThrough();
    void editingKeysStillWork();
    void paste_data();
    void paste();
    void contextMenuPasteChecked();
    void drop_data();
    void drop();
    void inputMethodCommit_data();
    void inputMethodCommit();
    void focusLoss_data();
    void focusLoss();
    void readValue_data();
    void readValue();
    void writeValues();
    void loadedFigureChangesOnlyWhenTyped_data();
    void loadedFigureChangesOnlyWhenTyped();
    void figureRule_data();
    void figureRule();
    void shownFigureStaysExact();
    void refusalReturnsToTheBox();
    void boxNamedByItsCaption_data();
    void boxNamedByItsCaption();
};

void TestNumericEdits::initTestCase()
{
    // A locale with "," as decimal mark and "." for grouping: the boxes must not follow it.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
}

void TestNumericEdits::newControlShowsZero()
{
    for (const QString& kind : allKinds()) {
        std::unique_ptr<QWidget> edit(makeEdit(kind, nullptr));
        QCOMPARE(static_cast<QLineEdit*>(edit.get())->text(), QStringLiteral("0"));
    }
}

void TestNumericEdits::typing_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("allowNegative");
    QTest::addColumn<QString>("initial");
    QTest::addColumn<QString>("caret");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("errors");

    for (const QString& kind : allKinds()) {
        QTest::addRow("%s: letter refused", qPrintable(kind)) << kind << true << "12" << "end" << "a" << "12" << 1;
        QTest::addRow("%s: blank refused", qPrintable(kind)) << kind << true << "12" << "end" << " " << "12" << 1;
        QTest::addRow("%s: digits over the initial 0", qPrintable(kind)) << kind << true << "0" << "all" << "907" << "907" << 0;
        QTest::addRow("%s: letters among digits", qPrintable(kind)) << kind << true << "" << "end" << "1x2y3" << "123" << 2;
    }

    // Whole numbers: minus signs anywhere, no point, no comma.
    QTest::newRow("int: minus anywhere, repeatedly") << "int" << true << "" << "end" << "1-2--" << "1-2--" << 0;
    QTest::newRow("int: point refused") << "int" << true << "" << "end" << "1.5" << "15" << 1;
    QTest::newRow("int: comma refused") << "int" << true << "" << "end" << "1,000" << "1000" << 1;

    // Floating point: minus rule and point rule.
    QTest::newRow("float: second minus refused") << "float" << true << "" << "end" << "-5-" << "-5" << 1;
    QTest::newRow("float: minus after digit, caret at start") << "float" << true << "5" << "start" << "-" << "-5" << 0;
    QTest::newRow("float: no negatives, minus after digit") << "float" << false << "5" << "end" << "-" << "5" << 1;
    QTest::newRow("float: no negatives, minus in empty box") << "float" << false << "" << "end" << "-" << "-" << 0;
    QTest::newRow("float: no negatives, minus over whole text") << "float" << false << "75" << "all" << "-3" << "-3" << 0;
    QTest::newRow("float: no negatives, minus over part") << "float" << false << "75" << "0-1" << "-" << "75" << 1;
    QTest::newRow("float: second point refused") << "float" << true << "" << "end" << "1.2.3" << "1.23" << 1;
    QTest::newRow("float: point over whole text") << "float" << true << "1.5" << "all" << ".25" << ".25" << 0;
    QTest::newRow("float: point over part") << "float" << true << "1.5" << "0-1" << "." << "1.5" << 1;
    QTest::newRow("float: minus over part holding it") << "float" << true << "-1" << "0-1" << "-" << "-1" << 1;
    QTest::newRow("float: comma refused") << "float" << true << "" << "end" << "1,5" << "15" << 1;

    // Digit text: one minus (whatever AllowNegative would say), one point.
    QTest::newRow("digit: second minus refused") << "digit" << true << "" << "end" << "-1-" << "-1" << 1;
    QTest::newRow("digit: second point refused") << "digit" << true << "" << "end" << "1.2." << "1.2" << 1;
    QTest::newRow("digit: comma refused") << "digit" << true << "" << "end" << "1,2" << "12" << 1;
    QTest::newRow("digit: minus over whole text") << "digit" << true << "-4" << "all" << "-" << "-" << 0;

    // Money: minus, point and comma rules.
    QTest::newRow("curr: grouped thousands") << "curr" << true << "" << "end" << "1,234,567.89" << "1,234,567.89" << 0;
    QTest::newRow("curr: comma after three digits") << "curr" << true << "7,650" << "end" << "," << "7,650," << 0;
    QTest::newRow("curr: comma after two digits") << "curr" << true << "76,50" << "end" << "," << "76,50" << 1;
    QTest::newRow("curr: comma after four digits") << "curr" << true << "12,3456" << "end" << "," << "12,3456" << 1;
    QTest::newRow("curr: comma after the point") << "curr" << true << "1.5" << "end" << "," << "1.5" << 1;
    QTest::newRow("curr: comma after grouped point") << "curr" << true << "1,234.5" << "end" << "," << "1,234.5" << 1;
    QTest::newRow("curr: comma judged at the end, typed at the caret") << "curr" << true << "7,650" << "start" << ","
                                                                       << ",7,650" << 0;
    QTest::newRow("curr: comma over whole text") << "curr" << true << "1.5" << "all" << "," << "," << 0;
    QTest::newRow("curr: first comma anywhere") << "curr" << true << "12345" << "end" << "," << "12345," << 0;
    QTest::newRow("curr: second point refused") << "curr" << true << "" << "end" << "1.2.3" << "1.23" << 1;
    QTest::newRow("curr: second minus refused") << "curr" << true << "-1" << "end" << "-" << "-1" << 1;
    QTest::newRow("curr: no negatives, minus after digit") << "curr" << false << "5" << "end" << "-" << "5" << 1;
    QTest::newRow("curr: no negatives, minus in empty box") << "curr" << false << "" << "end" << "-5" << "-5" << 0;
}

void TestNumericEdits::typing()
{
    QFETCH(QString, kind);
    QFETCH(bool, allowNegative);
    QFETCH(QString, initial);
    QFETCH(QString, caret);
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    QFETCH(int, errors);

    Window w(kind);
    setAllowNegative(w.edit, allowNegative);
    w.edit->setText(initial);
    placeCaret(w.edit, caret);
    QSignalSpy inputErrors(w.edit, &KelmEdit::OnInputError);

    QTest::keyClicks(w.edit, typed);

    QCOMPARE(w.edit->text(), expected);
    QCOMPARE(inputErrors.count(), errors);
    for (const QList<QVariant>& error : inputErrors)
        QCOMPARE(error.at(0).value<QWidget*>(), w.edit);
}

void TestNumericEdits::controlCharactersRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("key");
    for (const QString& kind : allKinds()) {
        QTest::addRow("%s: Ctrl+C", qPrintable(kind)) << kind << int(Qt::Key_C);
        QTest::addRow("%s: Ctrl+V", qPrintable(kind)) << kind << int(Qt::Key_V);
        QTest::addRow("%s: Ctrl+X", qPrintable(kind)) << kind << int(Qt::Key_X);
        QTest::addRow("%s: Ctrl+B", qPrintable(kind)) << kind << int(Qt::Key_B);
    }
}

// Ctrl combinations other than select-all type control characters: refused, and they neither
// copy, cut nor paste.
void TestNumericEdits::controlCharactersRefused()
{
    QFETCH(QString, kind);
    QFETCH(int, key);

    Window w(kind);
    QGuiApplication::clipboard()->setText(QStringLiteral("99"));
    w.edit->setText(QStringLiteral("1234"));
    w.edit->setSelection(1, 2);
    QSignalSpy inputErrors(w.edit, &KelmEdit::OnInputError);

    QTest::keyClick(w.edit, Qt::Key(key), Qt::ControlModifier);

    QCOMPARE(w.edit->text(), QStringLiteral("1234"));
    QCOMPARE(w.edit->selectedText(), QStringLiteral("23"));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("99"));
    QCOMPARE(inputErrors.count(), 1);
}

void TestNumericEdits::ctrlASelectsAll_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("initial");
    QTest::addColumn<QString>("caret");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");
    for (const QString& kind : allKinds()) {
        QTest::addRow("%s: over the caret at the end", qPrintable(kind)) << kind << "1" << "end" << "2" << "2";
        QTest::addRow("%s: over a part selected", qPrintable(kind)) << kind << "1234" << "1-3" << "5" << "5";
        QTest::addRow("%s: over the initial 0", qPrintable(kind)) << kind << "0" << "start" << "10" << "10";
    }
    // Over the whole text the minus and point rules take what they take over a selection.
    QTest::newRow("float: minus over a text without negatives") << "float" << "5" << "end" << "-3" << "-3";
    QTest::newRow("curr: a point over a text holding one") << "curr" << "1.5" << "end" << ".25" << ".25";
}

// Ctrl+A selects the whole text, as in every text box, so that what is typed next replaces it.
void TestNumericEdits::ctrlASelectsAll()
{
    QFETCH(QString, kind);
    QFETCH(QString, initial);
    QFETCH(QString, caret);
    QFETCH(QString, typed);
    QFETCH(QString, expected);

    Window w(kind);
    setAllowNegative(w.edit, false);
    w.edit->setText(initial);
    placeCaret(w.edit, caret);
    QSignalSpy inputErrors(w.edit, &KelmEdit::OnInputError);

    QTest::keyClick(w.edit, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(w.edit->selectedText(), initial);
    QTest::keyClicks(w.edit, typed);

    QCOMPARE(w.edit->text(), expected);
    QCOMPARE(inputErrors.count(), 0);
}

// Enter and Escape reach the dialog (default and cancel buttons), Tab moves the focus; none of
// them is an input error.
void TestNumericEdits::dialogKeysPassThrough()
{
    for (const QString& kind : allKinds()) {
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
            QDialog dialog;
            auto* layout = new QVBoxLayout(&dialog);
            KelmEdit* edit = makeEdit(kind, &dialog);
            auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
            ok->setDefault(true);
            QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
            layout->addWidget(edit);
            layout->addWidget(ok);
            dialog.show();
            QVERIFY(TestSupport::activate(&dialog));
            edit->setFocus();
            QSignalSpy inputErrors(edit, &KelmEdit::OnInputError);
            QSignalSpy finished(&dialog, &QDialog::finished);

            QTest::keyClick(edit, key);

            QCOMPARE(inputErrors.count(), 0);
            QCOMPARE(finished.count(), 1);
            QCOMPARE(dialog.result(), key == Qt::Key_Escape ? QDialog::Rejected : QDialog::Accepted);
        }

        Window w(kind);
        QSignalSpy inputErrors(w.edit, &KelmEdit::OnInputError);
        QTest::keyClick(w.edit, Qt::Key_Tab);
        QVERIFY(w.next->hasFocus());
        QTest::keyClick(w.next, Qt::Key_Backtab, Qt::ShiftModifier);
        QVERIFY(w.edit->hasFocus());
        QCOMPARE(inputErrors.count(), 0);
    }
}

// Backspace is allowed; keys that type nothing keep their ordinary meaning.
void TestNumericEdits::editingKeysStillWork()
{
    Window w(QStringLiteral("curr"));
    QSignalSpy inputErrors(w.edit, &KelmEdit::OnInputError);
    w.edit->setText(QStringLiteral("12345"));
    w.edit->end(false);
    QTest::keyClick(w.edit, Qt::Key_Backspace);
    QCOMPARE(w.edit->text(), QStringLiteral("1234"));
    QTest::keyClick(w.edit, Qt::Key_Home);
    QTest::keyClick(w.edit, Qt::Key_Delete);
    QCOMPARE(w.edit->text(), QStringLiteral("234"));
    QTest::keyClick(w.edit, Qt::Key_Right);
    QTest::keyClick(w.edit, Qt::Key_End, Qt::ShiftModifier);
    QCOMPARE(w.edit->selectedText(), QStringLiteral("34"));
    QTest::keyClick(w.edit, Qt::Key_Left);
    QCOMPARE(inputErrors.count(), 0);
}

void TestNumericEdits::paste_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("allowNegative");
    QTest::addColumn<QString>("initial");
    QTest::addColumn<QString>("caret");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("errors");

    QTest::newRow("int: digits over whole text") << "int" << true << "0" << "all" << "1250" << "1250" << 0;
    QTest::newRow("int: a letter refuses all") << "int" << true << "7" << "end" << "12a" << "7" << 1;
    QTest::newRow("float: number at the caret") << "float" << true << "1" << "end" << "2.5" << "12.5" << 0;
    QTest::newRow("float: second point refuses all") << "float" << true << "1.5" << "end" << "25.0" << "1.5" << 1;
    QTest::newRow("float: grouped number refused") << "float" << true << "0" << "all" << "1,234" << "0" << 1;
    QTest::newRow("float: no negatives, over whole text") << "float" << false << "5" << "all" << "-3" << "-3" << 0;
    QTest::newRow("float: no negatives, at the caret") << "float" << false << "5" << "end" << "-3" << "5" << 1;
    QTest::newRow("float: trailing line break refused") << "float" << true << "0" << "all" << "3\n" << "0" << 1;
    QTest::newRow("digit: two minus signs refused") << "digit" << true << "0" << "all" << "-1-2" << "0" << 1;
    QTest::newRow("curr: grouped amount") << "curr" << true << "0" << "all" << "1,234.50" << "1,234.50" << 0;
    QTest::newRow("curr: badly grouped amount") << "curr" << true << "0" << "all" << "12,34,5" << "0" << 1;
    QTest::newRow("curr: letters refused") << "curr" << true << "5" << "end" << "abc" << "5" << 1;
}

// Shift+Insert pastes, checked by the typing rules and refused whole.
void TestNumericEdits::paste()
{
    QFETCH(QString, kind);
    QFETCH(bool, allowNegative);
    QFETCH(QString, initial);
    QFETCH(QString, caret);
    QFETCH(QString, clipboard);
    QFETCH(QString, expected);
    QFETCH(int, errors);

    Window w(kind);
    setAllowNegative(w.edit, allowNegative);
    w.edit->setText(initial);
    placeCaret(w.edit, caret);
    QGuiApplication::clipboard()->setText(clipboard);
    QSignalSpy inputErrors(w.edit, &KelmEdit::OnInputError);

    QTest::keyClick(w.edit, Qt::Key_Insert, Qt::ShiftModifier);

    QCOMPARE(w.edit->text(), expected);
    QCOMPARE(inputErrors.count(), errors);
}

// The context menu's Paste runs through the same check.
void TestNumericEdits::contextMenuPasteChecked()
{
    for (const auto& [clipboard, expected, errors] :
         {std::tuple{QStringLiteral("4x"), QStringLiteral("12"), 1}, std::tuple{QStringLiteral("45"), QStringLiteral("1245"), 0}}) {
        Window w(QStringLiteral("int"));
        w.edit->setText(QStringLiteral("12"));
        QGuiApplication::clipboard()->setText(clipboard);
        QSignalSpy inputErrors(w.edit, &KelmEdit::OnInputError);

        QContextMenuEvent menuEvent(QContextMenuEvent::Keyboard, QPoint(2, 2), w.edit->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(w.edit, &menuEvent);
        QMenu* menu = nullptr;
        QTRY_VERIFY((menu = w.edit->findChild<QMenu*>()) != nullptr && menu->isVisible());
        auto* pasteAction = menu->findChild<QAction*>(QStringLiteral("edit-paste"));
        QVERIFY(pasteAction);
        pasteAction->trigger();
        menu->close();

        QCOMPARE(w.edit->text(), expected);
        QCOMPARE(inputErrors.count(), errors);
    }
}

void TestNumericEdits::drop_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("initial");
    QTest::addColumn<QString>("dropped");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("errors");

    QTest::newRow("int: digits") << "int" << "1" << "23" << "123" << 0;
    QTest::newRow("int: text with a letter") << "int" << "1" << "2b" << "1" << 1;
    QTest::newRow("digit: second point") << "digit" << "1.5" << ".5" << "1.5" << 1;
    QTest::newRow("curr: comma after the point") << "curr" << "1.5" << "," << "1.5" << 1;
}

void TestNumericEdits::drop()
{
    QFETCH(QString, kind);
    QFETCH(QString, initial);
    QFETCH(QString, dropped);
    QFETCH(QString, expected);
    QFETCH(int, errors);

    Window w(kind);
    w.edit->setText(initial);
    QSignalSpy inputErrors(w.edit, &KelmEdit::OnInputError);
    QMimeData mime;
    mime.setText(dropped);
    // Dropped past the end of the text.
    const QPointF at(w.edit->width() - 4, w.edit->height() / 2);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w.edit, &enter);
    QDragMoveEvent move(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w.edit, &move);
    QDropEvent dropEvent(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w.edit, &dropEvent);

    QCOMPARE(w.edit->text(), expected);
    QCOMPARE(inputErrors.count(), errors);
}

void TestNumericEdits::inputMethodCommit_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("initial");
    QTest::addColumn<QString>("commit");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("errors");

    QTest::newRow("float: digits") << "float" << "1" << "25" << "125" << 0;
    QTest::newRow("float: full-width digits refused") << "float" << "1" << QString::fromUtf8("２５") << "1" << 1;
    QTest::newRow("curr: grouped") << "curr" << "1" << ",000" << "1,000" << 0;
    QTest::newRow("curr: second point") << "curr" << "1.2" << "3.4" << "1.2" << 1;
}

void TestNumericEdits::inputMethodCommit()
{
    QFETCH(QString, kind);
    QFETCH(QString, initial);
    QFETCH(QString, commit);
    QFETCH(QString, expected);
    QFETCH(int, errors);

    Window w(kind);
    w.edit->setText(initial);
    QSignalSpy inputErrors(w.edit, &KelmEdit::OnInputError);
    QInputMethodEvent event(QString(), {});
    event.setCommitString(commit);
    QApplication::sendEvent(w.edit, &event);

    QCOMPARE(w.edit->text(), expected);
    QCOMPARE(inputErrors.count(), errors);
}

void TestNumericEdits::focusLoss_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    for (const QString& kind : allKinds()) {
        QTest::addRow("%s: empty", qPrintable(kind)) << kind << "" << "0";
        QTest::addRow("%s: number kept", qPrintable(kind)) << kind << "-12" << "-12";
    }
    QTest::newRow("int: inner minus kept") << "int" << "1-2" << "1-2";
    QTest::newRow("float: lone minus kept") << "float" << "-" << "-";
    QTest::newRow("digit: inner minus kept") << "digit" << "12-5" << "12-5";
    QTest::newRow("curr: inner minus") << "curr" << "12-5" << "0";
    QTest::newRow("curr: trailing minus") << "curr" << "12-" << "0";
    QTest::newRow("curr: lone minus kept") << "curr" << "-" << "-";
}

// Leaving the box fixes its text first; the exit signal then sees the fixed text.
void TestNumericEdits::focusLoss()
{
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(QString, expected);

    Window w(kind);
    w.edit->setText(text);
    QStringList seenOnExit;
    QObject::connect(w.edit, &KelmEdit::OnExit, w.edit, [&](QWidget* edit) {
        seenOnExit << static_cast<QLineEdit*>(edit)->text();
    });

    QTest::keyClick(w.edit, Qt::Key_Tab);

    QVERIFY(w.next->hasFocus());
    QCOMPARE(w.edit->text(), expected);
    QCOMPARE(seenOnExit, QStringList{expected});
    if (auto* digit = qobject_cast<TKelmDigitEdit*>(w.edit))
        QCOMPARE(digit->Value(), expected);
}

void TestNumericEdits::readValue_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("value");   // as the value's own text; empty: refused

    QTest::newRow("int: number") << "int" << "-42" << "-42";
    QTest::newRow("int: inner minus refused") << "int" << "1-2" << "";
    QTest::newRow("int: empty") << "int" << "" << "0";
    QTest::newRow("int: too large refused") << "int" << "99999999999" << "";
    QTest::newRow("float: point whatever the locale") << "float" << "1.25" << "1.25";
    QTest::newRow("float: leading point") << "float" << ".5" << "0.5";
    QTest::newRow("float: lone minus refused") << "float" << "-" << "";
    QTest::newRow("float: trailing point") << "float" << "12." << "12";
    QTest::newRow("float: negative leading point") << "float" << "-.5" << "-0.5";
    QTest::newRow("float: empty") << "float" << "" << "0";
    QTest::newRow("digit: text itself") << "digit" << "-0.50" << "-0.50";
    QTest::newRow("curr: grouping removed") << "curr" << "1,234,567.8912" << "1234567.8912";
    QTest::newRow("curr: rounded to four places") << "curr" << "0.00005" << "0.0000";
    QTest::newRow("curr: half to even up") << "curr" << "0.00015" << "0.0002";
    QTest::newRow("curr: exact beyond double") << "curr" << "12345678901234.5678" << "12345678901234.5678";
    QTest::newRow("curr: inner minus refused") << "curr" << "12-5" << "";
    QTest::newRow("curr: lone point refused") << "curr" << "." << "";
    QTest::newRow("curr: trailing point") << "curr" << "1,234." << "1234.0000";
    QTest::newRow("curr: empty") << "curr" << "" << "0.0000";
    QTest::newRow("curr: beyond money refused") << "curr" << "999,999,999,999,999" << "";
}

// Value reads the text; a text that is no number (or none the box can hold) is refused in words
// naming the box, never read as 0.
void TestNumericEdits::readValue()
{
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(QString, value);

    std::unique_ptr<KelmEdit> edit(makeEdit(kind, nullptr));
    edit->setFigureName(QStringLiteral("Quantity"));
    edit->setText(text);
    QString read;
    try {
        if (auto* e = qobject_cast<TKelmIntEdit*>(edit.get()))
            read = QString::number(e->Value());
        else if (auto* e = qobject_cast<TKelmFloatEdit*>(edit.get()))
            read = QString::number(e->Value());
        else if (auto* e = qobject_cast<TKelmDigitEdit*>(edit.get()))
            read = e->Value();
        else if (auto* e = qobject_cast<TKelmCurrEdit*>(edit.get()))
            read = e->Value().toString();
    } catch (const InputError& e) {
        QCOMPARE(e.control(), edit.get());
        QVERIFY2(e.message().startsWith(QStringLiteral("The Quantity ")), qPrintable(e.message()));
        QVERIFY2(value.isEmpty(), qPrintable(e.message()));
        return;
    }
    QVERIFY2(!value.isEmpty(), qPrintable("read as " + read));
    QCOMPARE(read, value);
}

void TestNumericEdits::writeValues()
{
    TKelmIntEdit intEdit;
    intEdit.setValue(-1234567);
    QCOMPARE(intEdit.text(), QStringLiteral("-1234567"));

    TKelmFloatEdit floatEdit;
    const QList<std::pair<double, QString>> floats{
        {0.1, QStringLiteral("0.1")},
        {1234567.25, QStringLiteral("1234567.25")},
        {-2.5, QStringLiteral("-2.5")},
        {1e20, QStringLiteral("100000000000000000000")},
        {0.00001, QStringLiteral("0.00001")},
        {std::numeric_limits<double>::quiet_NaN(), QStringLiteral("0")},
        {std::numeric_limits<double>::infinity(), QStringLiteral("0")},
    };
    for (const auto& [value, text] : floats) {
        floatEdit.setValue(value);
        QCOMPARE(floatEdit.text(), text);
        if (std::isfinite(value))
            QCOMPARE(floatEdit.Value(), value);
    }

    TKelmCurrEdit currEdit;
    const QList<std::pair<Money, QString>> amounts{
        {Money::parse(QStringLiteral("12.5")), QStringLiteral("12.5")},
        {Money::parse(QStringLiteral("1234567")), QStringLiteral("1234567")},
        {Money::parse(QStringLiteral("-0.0001")), QStringLiteral("-0.0001")},
        {Money(), QStringLiteral("0")},
    };
    for (const auto& [value, text] : amounts) {
        currEdit.setValue(value);
        QCOMPARE(currEdit.text(), text);
        QCOMPARE(currEdit.Value(), value);
    }

    TKelmDigitEdit digitEdit;
    digitEdit.setValue(QStringLiteral("07"));
    QCOMPARE(digitEdit.text(), QStringLiteral("07"));
}

void TestNumericEdits::figureRule_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("range");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("figure");    // the figure read; empty: refused
    QTest::addColumn<QString>("message");   // the refusal (in the German locale the test runs in)

    const QString money = QStringLiteral("922.337.203.685.477,5807");
    QTest::newRow("money: the largest") << "float" << "money" << "922337203685477.5807" << "922337203685477.5807" << "";
    QTest::newRow("money: one more") << "float" << "money" << "922337203685477.5808" << ""
                                     << "The Quantity can be at most " + money + ".";
    QTest::newRow("money: fifteen nines") << "float" << "money" << "999999999999999" << ""
                                          << "The Quantity can be at most " + money + ".";
    QTest::newRow("money: beyond any money") << "curr" << "money" << "99,999,999,999,999,999" << ""
                                             << "The Quantity can be at most " + money + ".";
    QTest::newRow("money: far below") << "float" << "money" << "-99999999999999999999" << ""
                                      << "The Quantity must lie between -922.337.203.685.477,5808 and " + money + ".";
    QTest::newRow("money: no number") << "float" << "money" << "-" << ""
                                      << "The Quantity \"-\" is not a number: type a number up to " + money + ".";
    QTest::newRow("money: empty is 0") << "float" << "money" << "" << "0.0000" << "";
    QTest::newRow("smallint: the largest") << "int" << "smallint" << "32767" << "32767.0000" << "";
    QTest::newRow("smallint: one more") << "int" << "smallint" << "32768" << ""
                                        << "The Quantity can be at most 32767.";
    QTest::newRow("smallint: eleven digits") << "int" << "smallint" << "99999999999" << ""
                                             << "The Quantity can be at most 32767.";
    QTest::newRow("smallint: a fraction") << "digit" << "smallint" << "1.5" << ""
                                          << "The Quantity \"1.5\" is not a whole number: type a whole number up to "
                                             "32767.";
    QTest::newRow("integer: one more") << "int" << "integer" << "2147483648" << ""
                                       << "The Quantity can be at most 2147483647.";
    QTest::newRow("integer: inner minus") << "int" << "integer" << "1-2" << ""
                                          << "The Quantity \"1-2\" is not a number: type a number up to 2147483647.";
    QTest::newRow("rate: the largest") << "digit" << "rate" << "21474836.47" << "21474836.4700" << "";
    QTest::newRow("rate: rounds to the largest") << "digit" << "rate" << "21474836.474" << "21474836.4740" << "";
    QTest::newRow("rate: rounds beyond it") << "digit" << "rate" << "21474836.475" << ""
                                            << "The Quantity can be at most 21.474.836,47.";
    QTest::newRow("catalogue time: one more") << "float" << "time3" << "2147483.648" << ""
                                              << "The Quantity can be at most 2.147.483,647.";
    QTest::newRow("assembly quantity: one more") << "float" << "qty4" << "214748.3648" << ""
                                                 << "The Quantity can be at most 214.748,3647.";
    // Ranges with a higher lowest figure name it, and 0 where it lies below.
    QTest::newRow("time: negative") << "float" << "time" << "-1" << ""
                                    << "The Quantity must lie between 0 and " + money + ".";
    QTest::newRow("time: empty is 0") << "float" << "time" << "" << "0.0000" << "";
    QTest::newRow("copies: 0") << "digit" << "copies" << "0" << "" << "The Quantity must lie between 1 and 32767.";
    QTest::newRow("copies: empty") << "digit" << "copies" << "" << "" << "The Quantity must lie between 1 and 32767.";
    QTest::newRow("copies: a fraction") << "digit" << "copies" << "1.5" << ""
                                        << "The Quantity \"1.5\" is not a whole number: type a whole number from 1 to "
                                           "32767.";
    QTest::newRow("adjustment: below the whole") << "float" << "adjustment" << "-150" << ""
                                                 << "The Quantity must lie between -100 and " + money + ".";
}

// One rule for every box: the figure its column holds, or a refusal naming the box and its
// largest value; never 0 or another number.
void TestNumericEdits::figureRule()
{
    QFETCH(QString, kind);
    QFETCH(QString, range);
    QFETCH(QString, text);
    QFETCH(QString, figure);
    QFETCH(QString, message);

    const QMap<QString, FigureRange> ranges{{"money", FigureRange::money()},
                                            {"smallint", FigureRange::smallInt()},
                                            {"integer", FigureRange::integer()},
                                            {"rate", FigureRange::rate()},
                                            {"time3", FigureRange::catalogueTime()},
                                            {"qty4", FigureRange::assemblyQuantity()},
                                            {"time", FigureRange::money().withLowest(Money())},
                                            {"copies", FigureRange::smallInt().withLowest(Money(1))},
                                            {"adjustment", FigureRange::money().withLowest(Money(-100))}};
    std::unique_ptr<KelmEdit> edit(makeEdit(kind, nullptr));
    edit->setFigureRange(ranges.value(range));
    edit->setFigureName(QStringLiteral("Quantity"));
    edit->setText(text);

    QCOMPARE(edit->typedFigure().has_value(), !figure.isEmpty());
    try {
        const Money read = edit->figure();
        QVERIFY2(message.isEmpty(), qPrintable("read as " + read.toString()));
        QCOMPARE(read.toString(), figure);
    } catch (const InputError& e) {
        QCOMPARE(e.message(), message);
        QCOMPARE(e.control(), edit.get());
    }
}

// A figure shown in a display format of the grids keeps its exact value while its text stays as
// shown: saving an untouched box never stores the rounded text.
void TestNumericEdits::shownFigureStaysExact()
{
    TKelmFloatEdit box;
    const Money cost = Money::parse(QStringLiteral("3.9468"));
    box.showFigure(cost, PriceFormat);
    QCOMPARE(box.text(), QStringLiteral("3.947"));
    QCOMPARE(box.figure(), cost);
    box.showFigure(Money::parse(QStringLiteral("1234.5")), PriceFormat);
    QCOMPARE(box.text(), QStringLiteral("1234.500"));   // no grouping, which the box does not type
    box.setText(QStringLiteral("3.947"));
    QCOMPARE(box.figure(), Money::parse(QStringLiteral("3.947")));
}

// A box loaded with a stored figure changes only when another figure is typed: its shown text typed
// again, or the stored figure typed whole, is no change; what is kept after a write is the new
// measure.
void TestNumericEdits::loadedFigureChangesOnlyWhenTyped_data()
{
    QTest::addColumn<QString>("typed");    // "(none)": left as loaded
    QTest::addColumn<bool>("changed");
    QTest::addColumn<QString>("figure");   // the changed figure; empty: none, or refused
    QTest::newRow("left alone") << "(none)" << false << "";
    QTest::newRow("the stored figure typed") << "0.9529" << false << "";
    QTest::newRow("the shown text typed again") << "0.953" << false << "";
    QTest::newRow("the shown figure typed longer") << "0.9530" << true << "0.9530";
    QTest::newRow("another figure") << "1" << true << "1.0000";
    QTest::newRow("no number") << "-" << true << "";
}

void TestNumericEdits::loadedFigureChangesOnlyWhenTyped()
{
    QFETCH(QString, typed);
    QFETCH(bool, changed);
    QFETCH(QString, figure);
    TKelmFloatEdit box;
    const Money stored = Money::parse(QStringLiteral("0.9529"));
    box.loadFigure(stored, QStringLiteral("0.000"));
    QCOMPARE(box.text(), QStringLiteral("0.953"));
    if (typed != "(none)")
        box.setText(typed);
    QCOMPARE(box.changed(), changed);
    try {
        const std::optional<Money> read = box.changedFigure();
        QCOMPARE(read ? read->toString() : QString(), figure);
        QCOMPARE(box.figure(), read.value_or(stored));
    } catch (const InputError&) {
        QVERIFY(figure.isEmpty() && changed);
    }
    box.keepFigure();
    QVERIFY(!box.changed() || typed == "-");
}

// A refusal from a window's handler is shown, and the box takes the focus with its whole text
// selected, so that typing replaces it; the window stays open.
void TestNumericEdits::refusalReturnsToTheBox()
{
    Dialogs::setScripted(true);
    Dialogs::clearScript();
    QDialog dialog;
    auto* form = new QFormLayout(&dialog);
    auto* quantity = new TKelmFloatEdit(&dialog);
    auto* other = new QLineEdit(&dialog);
    form->addRow(QStringLiteral("&Quantity"), quantity);
    form->addRow(QStringLiteral("&Name"), other);
    dialog.show();
    QVERIFY(TestSupport::activate(&dialog));
    quantity->setFocus();
    quantity->selectAll();
    QTest::keyClicks(quantity, QStringLiteral("999999999999999"));
    other->setFocus();
    QVERIFY(other->hasFocus());

    bool accepted = false;
    runGuarded([&] {
        quantity->figure();
        accepted = true;
    });

    QVERIFY(!accepted);
    QCOMPARE(Dialogs::shownTexts(), QStringList{"The Quantity can be at most 922.337.203.685.477,5807."});
    QVERIFY(quantity->hasFocus());
    QCOMPARE(quantity->selectedText(), QStringLiteral("999999999999999"));
    QTest::keyClicks(quantity, QStringLiteral("7"));
    QCOMPARE(quantity->text(), QStringLiteral("7"));
    Dialogs::setScripted(false);
}

void TestNumericEdits::boxNamedByItsCaption_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("name");
    QTest::newRow("letter marked") << "Disc&ount" << "Discount";
    QTest::newRow("colon after") << "Adjust Times for Section &Number:" << "Adjust Times for Section Number";
    QTest::newRow("colon before") << ": Qt&y" << "Qty";
    QTest::newRow("literal ampersand") << "Mat && &Lab" << "Mat & Lab";
    QTest::newRow("percent sign kept") << "% Price cha&nge" << "% Price change";
}

// A box is named in messages by the caption that leads to it, without the letter's mark.
void TestNumericEdits::boxNamedByItsCaption()
{
    QFETCH(QString, caption);
    QFETCH(QString, name);
    QWidget window;
    auto* form = new QFormLayout(&window);
    auto* box = new TKelmCurrEdit(&window);
    box->setObjectName(QStringLiteral("edBox"));
    form->addRow(caption, box);
    QCOMPARE(box->figureName(), name);
    box->setFigureName(QStringLiteral("item cost"));
    QCOMPARE(box->figureName(), QStringLiteral("item cost"));
}

QTEST_MAIN(TestNumericEdits)
#include "test_numeric_edits.moc"
