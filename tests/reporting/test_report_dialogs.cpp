// The invoice dialog on a real estimate (amounts, the tax box, invoice numbers) and the layout
// dialog's millimetres against the stored report units, both driven through their widgets.
#include "WorkedExample.h"
#include "TestSupport.h"

#include "data/Query.h"
#include "data/StoredProc.h"
#include "platform/Dialogs.h"
#include "platform/Settings.h"
#include "reporting/TDataModuleReport.h"
#include "reporting/TfrmInvoice.h"
#include "reporting/TfrmReportLayout.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QTextEdit>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QtTest>
#include <memory>

using Pricing::Workbench;

namespace {

// Test rows give amounts as text so each value reads exactly as written in the table.
Money dec(const char* text) { return Money::parse(QString::fromLatin1(text)); }

// QVERIFY inside this helper returns only from the helper, so a failed activation is recorded but
// the calling test goes on; the dialog must be active for the key clicks that follow to reach it.
void showActive(QWidget& w)
{
    w.show();
    QVERIFY(TestSupport::activate(&w));
}

// Ctrl+A selects the whole contents so the typed text replaces them; an empty text types no keys,
// so Delete clears the selection instead, leaving the box truly empty.
void retype(QWidget* edit, const QString& text)
{
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    if (text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

}

// Every test drives a real dialog through key and mouse clicks against one workbench and one
// report module built once in initTestCase; init puts the defaults row and the settings back
// before each test, because several tests take invoice numbers or store layout units.
class TestReportDialogs : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void taxIsOneHalfEvenRounding_data();
    void taxIsOneHalfEvenRounding();
    void invoiceAmountsAndTheNumberTaken();
    void aTaxThatIsNotANumberKeepsTheDialogOpen_data();
    void aTaxThatIsNotANumberKeepsTheDialogOpen();
    void withoutAutoIncTheStoredNumberStays();
    void aNumberTakenMeanwhileGivesTheNextOne();
    void invoiceCaptionsMoveToTheirBoxes_data();
    void invoiceCaptionsMoveToTheirBoxes();
    void layoutShowsMillimetresOfTheStoredUnits();
    void layoutJustForThisSessionStoresNothing();
    void layoutAsDefaultStoresUnits();

private:
    // Reads the defaults row directly and commits, so the read leaves no transaction open on the
    // shared connection.
    int storedInvoiceNo();
    Money expectedNet();

    // Owns the connection and its parameters; the report module is built from those parameters for
    // the worked example's estimate.
    std::unique_ptr<Workbench> m_bench;
    std::unique_ptr<TDataModuleReport> m_module;
};

// Dialogs are scripted before anything can show a message box, and the worked example is committed
// before the module is built from the same parameters, so the module can see the estimate.
void TestReportDialogs::initTestCase()
{
    TestSupport::scriptDialogs();
    m_bench = Pricing::openWorkbench(QStringLiteral("RI"));
    const QString number = writeWorkedExample(*m_bench);
    m_bench->connection().commit();
    m_module = std::make_unique<TDataModuleReport>(m_bench->params(), QStringLiteral("ANN"));
    m_module->EstimateNo = number;
    m_module->CalculateUnitRates();
}

void TestReportDialogs::init()
{
    // A queued answer or shown message from the previous test would otherwise leak into this one.
    Dialogs::clearScript();
    TestSupport::clearSettings();
    // Each test starts at invoice 100 with auto-increment on and 17.5 % tax, whatever earlier
    // tests took.
    m_bench->connection().executeImmediate("UPDATE DEFAULTS SET VATRATE = 17.5, INVOICENO = 100, AUTOINVOICENO = 1, "
                                           "TERMS = 'Net 14', VATREG = 'GB 123'");
    m_bench->connection().commit();
}

int TestReportDialogs::storedInvoiceNo()
{
    Query q(m_bench->connection(), "SELECT INVOICENO FROM DEFAULTS");
    q.open();
    const int n = int(q.field("INVOICENO").asInteger());
    q.close();
    m_bench->connection().commit();
    return n;
}

// The worked example's price, to the cent.
Money TestReportDialogs::expectedNet()
{
    // Rounded to cents, the figure the dialog's net amount is compared with.
    Query q(m_bench->connection(), "SELECT ROUND(GROSSSELLTOTAL, 2) AS NET FROM SECTIONMARKUP WHERE ESTIMATE = :E "
                                   "AND SECTIONNO = 0");
    q.param("E").setAsString(m_module->EstimateNo);
    q.open();
    const Money net = q.field("NET").asMoney();
    q.close();
    m_bench->connection().commit();
    return net;
}

// Tax keeps four decimals and a tie goes to the even last digit: 100.0005 × 17.5 % = 17.5000875,
// giving 17.5001; 0.0001 × 50 % = 0.00005, a tie, giving 0; 0.0003 × 50 % = 0.00015, a tie, giving
// 0.0002; 987654321.1234 × 20 % = 197530864.22468, giving 197530864.2247.
void TestReportDialogs::taxIsOneHalfEvenRounding_data()
{
    QTest::addColumn<Money>("net");
    QTest::addColumn<Money>("percent");
    QTest::addColumn<Money>("tax");
    QTest::newRow("17.5 % of 100.0005") << dec("100.0005") << dec("17.5") << dec("17.5001");
    QTest::newRow("half down to even") << dec("0.0001") << dec("50") << dec("0");
    QTest::newRow("half up to even") << dec("0.0003") << dec("50") << dec("0.0002");
    QTest::newRow("a credit") << dec("-100.0005") << dec("17.5") << dec("-17.5001");
    QTest::newRow("no tax") << dec("3580.2071") << dec("0") << dec("0");
    QTest::newRow("a large sum") << dec("987654321.1234") << dec("20") << dec("197530864.2247");
}

void TestReportDialogs::taxIsOneHalfEvenRounding()
{
    QFETCH(Money, net);
    QFETCH(Money, percent);
    QFETCH(Money, tax);
    QCOMPARE(TfrmInvoice::taxOf(net, percent), tax);
}

// The number shown, 100, is the one the invoice takes, and the stored number moves on to 101; no
// message box may appear on this path.
void TestReportDialogs::invoiceAmountsAndTheNumberTaken()
{
    TfrmInvoice dialog(*m_module);
    showActive(dialog);
    QCOMPARE(dialog.edInvoice->text(), QStringLiteral("100"));
    QVERIFY(dialog.cbAutoInc->isChecked());
    QCOMPARE(dialog.edTerms->currentText(), QStringLiteral("Net 14"));
    QVERIFY(dialog.edTerms->findText("As Per Contract") >= 0);
    QCOMPARE(dialog.VatReg, QStringLiteral("GB 123"));
    retype(dialog.edOrderNo, "PO-7");
    // Alt+U is the update button's accelerator; it accepts the dialog when the tax is valid.
    QTest::keyClick(&dialog, Qt::Key_U, Qt::AltModifier);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    const Money net = expectedNet();
    QCOMPARE(dialog.NetAmount, net);
    // The tax is checked against taxOf at the rate init stored, not against a literal.
    QCOMPARE(dialog.VatAmount, TfrmInvoice::taxOf(net, dec("17.5")));
    QCOMPARE(dialog.TotalAmount, net + dialog.VatAmount);
    QCOMPARE(dialog.edInvoice->text(), QStringLiteral("100"));
    QCOMPARE(storedInvoiceNo(), 101);
    QVERIFY(Dialogs::shown().isEmpty());
}

// A tax that is no number, or one beyond what the defaults keep, is refused in words naming the box.
void TestReportDialogs::aTaxThatIsNotANumberKeepsTheDialogOpen_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::newRow("no number") << "17,5x"
                               << "The Tax % \"17,5x\" is not a number: type a number up to 21,474,836.47.";
    QTest::newRow("empty") << "" << "The Tax % is empty: type a number up to 21,474,836.47.";
    QTest::newRow("beyond the rate") << "99999999999999999999" << "The Tax % can be at most 21,474,836.47.";
}

// A refused tax shows exactly one message, keeps the dialog open with the box focused and its text
// selected, takes no number and leaves the net amount unset; typing 20 over it then closes the
// dialog.
void TestReportDialogs::aTaxThatIsNotANumberKeepsTheDialogOpen()
{
    QFETCH(QString, typed);
    QFETCH(QString, message);
    TfrmInvoice dialog(*m_module);
    showActive(dialog);
    retype(dialog.edVat, typed);
    QTest::keyClick(&dialog, Qt::Key_U, Qt::AltModifier);
    QCOMPARE(Dialogs::shownTexts(), QStringList{message});
    QVERIFY(dialog.isVisible());
    QCOMPARE(QApplication::focusWidget(), dialog.edVat);   // to correct, typing over it
    QCOMPARE(dialog.edVat->selectedText(), typed);
    QCOMPARE(storedInvoiceNo(), 100);   // nothing taken
    QCOMPARE(dialog.NetAmount, Money());
    retype(dialog.edVat, "20");
    QTest::keyClick(&dialog, Qt::Key_U, Qt::AltModifier);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.VatAmount, TfrmInvoice::taxOf(expectedNet(), Money(20)));
}

void TestReportDialogs::withoutAutoIncTheStoredNumberStays()
{
    TfrmInvoice dialog(*m_module);
    showActive(dialog);
    // The click lands 4 pixels in from the left at mid height, inside the check box, to turn
    // auto-increment off.
    QTest::mouseClick(dialog.cbAutoInc, Qt::LeftButton, {}, QPoint(4, dialog.cbAutoInc->height() / 2));
    QVERIFY(!dialog.cbAutoInc->isChecked());
    QTest::keyClick(&dialog, Qt::Key_U, Qt::AltModifier);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(storedInvoiceNo(), 100);
    QCOMPARE(dialog.edInvoice->text(), QStringLiteral("100"));
}

// A second connection takes 100 while the dialog is open; on update the dialog shows 101 rather
// than the 100 it loaded, and the stored number becomes 102.
void TestReportDialogs::aNumberTakenMeanwhileGivesTheNextOne()
{
    TfrmInvoice dialog(*m_module);
    showActive(dialog);
    {
        // The block destroys the second connection before the dialog updates.
        Connection other(m_bench->params());
        other.connect();
        StoredProc take(other, "INC_INVOICE_NO");
        take.execute();
        QCOMPARE(int(take.field("INVOICENO").asInteger()), 100);
        other.rollback();   // the number stays taken
    }
    QTest::keyClick(&dialog, Qt::Key_U, Qt::AltModifier);
    QCOMPARE(dialog.edInvoice->text(), QStringLiteral("101"));
    QCOMPARE(storedInvoiceNo(), 102);
}

void TestReportDialogs::invoiceCaptionsMoveToTheirBoxes_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<QString>("box");
    QTest::newRow("date") << "&Date" << Qt::Key_D << "edInvDate";
    QTest::newRow("invoice number beside Auto Inc.") << "&Invoice No." << Qt::Key_I << "edInvoice";
    QTest::newRow("order number") << "&Order No." << Qt::Key_O << "edOrderNo";
}

// A caption's Alt+letter moves to its box, and the caption, being that box's buddy, shows its
// letter underlined rather than an ampersand.
void TestReportDialogs::invoiceCaptionsMoveToTheirBoxes()
{
    QFETCH(QString, caption);
    QFETCH(Qt::Key, key);
    QFETCH(QString, box);
    TfrmInvoice dialog(*m_module);
    showActive(dialog);
    QLabel* label = nullptr;
    // The last label whose text matches is kept; QVERIFY fails the row if none does.
    for (QLabel* l : dialog.findChildren<QLabel*>()) {
        if (l->text() == caption)
            label = l;
    }
    QVERIFY(label);
    QWidget* target = dialog.findChild<QWidget*>(box);
    QCOMPARE(label->buddy(), target);
    // Focus starts in the text box so that the shortcut itself must move it; the dialog staying
    // visible shows that the Alt+letter pressed no button.
    dialog.edText->setFocus();
    QTest::keyClick(dialog.edText, key, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), target);
    QVERIFY(dialog.isVisible());
}

// The dialog loads stored units on construction, without being shown, at about 2.777 units a
// millimetre, rounded to whole millimetres: 28 gives 10.08, shown as 10, and 1388 gives 499.8,
// shown as 500. A value that is not a number ("ten") shows 0, and only "True" ticks a box.
void TestReportDialogs::layoutShowsMillimetresOfTheStoredUnits()
{
    Settings s;
    s.writeString("ReportSettings", "MarginTop", "28");
    s.writeString("ReportSettings", "TitleImageHeight", "1388");
    s.writeString("ReportSettings", "MarginBottom", "-28");
    s.writeString("ReportSettings", "MarginTitle", "ten");
    s.writeString("ReportSettings", "ShowTitleImage", "True");
    s.writeString("ReportSettings", "ShowOverlayImage", "true");
    s.writeString("ReportSettings", "SignatureImageFile", "/pictures/sign.png");
    TfrmReportLayout dialog;
    QCOMPARE(dialog.edMarginTop->value(), 10);
    QCOMPARE(dialog.edTitleHeight->value(), 500);
    QCOMPARE(dialog.edMarginBottom->value(), -10);
    QCOMPARE(dialog.edMarginTitle->value(), 0);
    QVERIFY(dialog.cbShowTitle->isChecked());
    QVERIFY(!dialog.cbShowOverlay->isChecked());
    QCOMPARE(dialog.edSignatureImage->text(), QStringLiteral("/pictures/sign.png"));
    QVERIFY(dialog.rbJustForThisSession->isChecked());
}

// Return accepts the dialog; 20 mm is 55.54 units, held as 56 for this run only, while the stored
// 28 is left alone.
void TestReportDialogs::layoutJustForThisSessionStoresNothing()
{
    Settings().writeString("ReportSettings", "MarginTop", "28");
    TfrmReportLayout dialog;
    showActive(dialog);
    retype(dialog.edMarginTop, "20");
    QTest::keyClick(dialog.edMarginTop, Qt::Key_Return);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.layoutSettings().marginTop, 56);   // 55.54
    QCOMPARE(Settings().readString("ReportSettings", "MarginTop"), QStringLiteral("28"));
}

// The queued answer stands in for the file chosen through the browse action; with As default
// chosen, even the close box stores the layout, and the show-title box left unticked after init
// cleared the settings is stored as False.
void TestReportDialogs::layoutAsDefaultStoresUnits()
{
    Settings().writeString("ReportSettings", "MarginTop", "28");
    Dialogs::queueAnswer(QStringLiteral("/pictures/logo.png"));
    TfrmReportLayout dialog;
    showActive(dialog);
    dialog.findChild<QAction*>("ActionBrowseTitleImage")->trigger();
    QCOMPARE(dialog.edTitleImage->text(), QStringLiteral("/pictures/logo.png"));
    retype(dialog.edTitleHeight, "500");
    QTest::mouseClick(dialog.rbAsDefault, Qt::LeftButton, {}, QPoint(4, dialog.rbAsDefault->height() / 2));
    QVERIFY(dialog.rbAsDefault->isChecked());
    dialog.close();   // the close box
    Settings s;
    QCOMPARE(s.readString("ReportSettings", "MarginTop"), QStringLiteral("28"));   // 10 mm stays 28
    QCOMPARE(s.readString("ReportSettings", "TitleImageHeight"), QStringLiteral("1388"));
    QCOMPARE(s.readString("ReportSettings", "TitleImageFile"), QStringLiteral("/pictures/logo.png"));
    QCOMPARE(s.readString("ReportSettings", "ShowTitleImage"), QStringLiteral("False"));
}

// QTEST_MAIN creates the application object that the widget tests need before any dialog is built.
QTEST_MAIN(TestReportDialogs)
#include "test_report_dialogs.moc"
