/*
 * A dialog that gathers an invoice's date, number, tax rate, order number, terms and text, and
 * works out its amounts. FormCreate fills the boxes from the DEFAULTS row through the report
 * module's qryDefault. Update reads the net amount, computes the tax and total, and may consume
 * the next invoice number, all inside one write sequence on dbReport. Only then does it store the
 * amounts and accept. Once the dialog has been accepted, setReportVariables passes the boxes and
 * those amounts to the report.
 */
#include "reporting/TfrmInvoice.h"

#include "data/FigureRange.h"
#include "data/WriteStyles.h"
#include "platform/Desktop.h"
#include "platform/Dialogs.h"
#include "platform/ErrorHandling.h"
#include "report/Report.h"
#include "reporting/TDataModuleReport.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {
// These are the offered terms only: edTerms is editable, and FormCreate adds a stored term that is
// not among them.
const QStringList TermsChoices = {"30 Days", "45 Days", "60 Days", "90 Days", "120 Days", "Due Now",
                                  "As Per Contract", "As Specified"};
}

TfrmInvoice::TfrmInvoice(TDataModuleReport& reportData, QWidget* parent) : QDialog(parent), m_data(reportData)
{
    setObjectName(QStringLiteral("frmInvoice"));
    setWindowTitle(QStringLiteral("Invoice Details"));
    edInvDate = new QDateEdit(this);
    edInvDate->setObjectName(QStringLiteral("edInvDate"));
    edInvDate->setCalendarPopup(true);
    edInvoice = new QLineEdit(this);
    edInvoice->setObjectName(QStringLiteral("edInvoice"));
    cbAutoInc = new QCheckBox(QStringLiteral("Auto Inc."), this);
    cbAutoInc->setObjectName(QStringLiteral("cbAutoInc"));
    // This is only the starting state. FormCreate sets it from AUTOINVOICENO.
    cbAutoInc->setChecked(true);
    edVat = new QLineEdit(QStringLiteral("0"), this);
    edVat->setObjectName(QStringLiteral("edVat"));
    edOrderNo = new QLineEdit(this);
    edOrderNo->setObjectName(QStringLiteral("edOrderNo"));
    edTerms = new QComboBox(this);
    edTerms->setObjectName(QStringLiteral("edTerms"));
    edTerms->setEditable(true);
    edTerms->addItems(TermsChoices);
    edText = new QTextEdit(this);
    edText->setObjectName(QStringLiteral("edText"));

    ActionUpdate = new QAction(QStringLiteral("&Update"), this);
    ActionUpdate->setObjectName(QStringLiteral("ActionUpdate"));
    ActionCancel = new QAction(QStringLiteral("&Cancel"), this);
    ActionCancel->setObjectName(QStringLiteral("ActionCancel"));
    ActionHelp = new QAction(QStringLiteral("&Help"), this);
    ActionHelp->setObjectName(QStringLiteral("ActionHelp"));
    ActionUpdate->setShortcut(QKeySequence(Qt::ALT | Qt::Key_U));
    ActionCancel->setShortcut(QKeySequence(Qt::ALT | Qt::Key_C));
    ActionHelp->setShortcut(QKeySequence(Qt::ALT | Qt::Key_H));
    addActions({ActionUpdate, ActionCancel, ActionHelp});
    connect(ActionUpdate, &QAction::triggered, this, guarded([this] { ActionUpdateExecute(); }));
    // Cancel rejects without touching the database. Only Update reads the amounts or takes a
    // number.
    connect(ActionCancel, &QAction::triggered, this, &QDialog::reject);
    connect(ActionHelp, &QAction::triggered, this, [] { showHelpContext(QStringLiteral("Brenvo"), HelpContext); });

    // Every caption is the buddy of its box, also where the row holds more than the box (the
    // invoice number and "Auto Inc."), so that its Alt+letter moves there.
    auto* form = new QFormLayout;
    const auto caption = [this](const char* text, QWidget* buddy) {
        auto* label = new QLabel(QString::fromLatin1(text), this);
        label->setBuddy(buddy);
        return label;
    };
    form->addRow(caption("&Date", edInvDate), edInvDate);
    auto* number = new QHBoxLayout;
    number->addWidget(edInvoice);
    number->addWidget(cbAutoInc);
    form->addRow(caption("&Invoice No.", edInvoice), number);
    form->addRow(caption("&Tax %", edVat), edVat);
    form->addRow(caption("&Order No.", edOrderNo), edOrderNo);
    form->addRow(caption("&Terms", edTerms), edTerms);
    form->addRow(caption("Text", edText), edText);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    // The keys are the actions'; a mnemonic on the button as well would make them ambiguous.
    for (QAction* action : {ActionUpdate, ActionCancel, ActionHelp}) {
        // iconText drops the ampersand, so "&Update" becomes a button labelled "Update" with no
        // mnemonic of its own.
        auto* button = new QPushButton(action->iconText(), this);
        button->setToolTip(action->shortcut().toString(QKeySequence::NativeText));
        // "ActionUpdate".mid(6) is "Update", so the button is named "btnUpdate", and likewise
        // "btnCancel" and "btnHelp".
        button->setObjectName(QStringLiteral("btn") + action->objectName().mid(6));
        connect(button, &QPushButton::clicked, action, &QAction::trigger);
        buttons->addWidget(button);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    // FormCreate runs last, because it writes into the boxes created above.
    runGuarded([this] { FormCreate(); });
}

void TfrmInvoice::FormCreate()
{
    edInvDate->setDate(QDate::currentDate());
    Query& q = m_data.qryDefault;
    // Closing first makes open() read the current DEFAULTS row even if the query was left open.
    q.close();
    q.open();
    VatReg = q.field(QStringLiteral("VATREG")).asString();
    // The stored rate is shown with two decimals in the current locale.
    edVat->setText(q.field(QStringLiteral("VATRATE")).asMoney().toString(2, QLocale(), false));
    // The number shown at the start is kept so that Update can tell whether the user has typed a
    // different one.
    m_storedNumber = q.field(QStringLiteral("INVOICENO")).asString();
    edInvoice->setText(m_storedNumber);
    cbAutoInc->setChecked(q.field(QStringLiteral("AUTOINVOICENO")).asInteger() != 0);
    const QString terms = q.field(QStringLiteral("TERMS")).asString();
    // An unlisted stored term is added so that setCurrentText selects it. An empty term leaves the
    // box empty.
    if (!terms.isEmpty() && edTerms->findText(terms) < 0)
        edTerms->addItem(terms);
    edTerms->setCurrentText(terms);
    q.close();
}

Money TfrmInvoice::taxOf(Money net, Money percent)
{
    // The tax is net times percent over 100. For example, a net of 200.00 at 15 gives 30.00.
    return Money::mulDiv(net, percent, Money(100));
}

void TfrmInvoice::ActionUpdateExecute()
{
    // As far as the default tax rate the database keeps.
    const Money percent = figureIn(edVat, FigureRange::rate());
    // The results go into locals and reach the members only after runWriteSequence returns, so the
    // amounts and accept() are reached only past the whole sequence.
    Money net, tax, total;
    runWriteSequence(m_data.dbReport, nullptr, [&] {
        net = m_data.invoiceNetAmount();
        tax = taxOf(net, percent);
        total = net + tax;
        // The number is taken last: nothing after it can fail but the commit.
        if (cbAutoInc->isChecked()) {
            // When the number in the box was edited, the typed number stays on the invoice, but a
            // number is still taken from the counter.
            const int taken = m_data.takeInvoiceNumber();
            // Someone else took the number shown meanwhile: this invoice has the one it was given.
            if (edInvoice->text().trimmed() == m_storedNumber)
                edInvoice->setText(QString::number(taken));
        }
    });
    NetAmount = net;
    VatAmount = tax;
    TotalAmount = total;
    // Setting the amounts before accept() means that a caller reading them after the dialog closes
    // sees this invoice's figures.
    accept();
}

void TfrmInvoice::setReportVariables(Report& report) const
{
    // The date is passed as text in the locale's short format, not as a date value.
    report.setVariable(QStringLiteral("Date"), QLocale().toString(edInvDate->date(), QLocale::ShortFormat));
    report.setVariable(QStringLiteral("VatReg"), VatReg);
    report.setVariable(QStringLiteral("InvoiceNo"), edInvoice->text());
    report.setVariable(QStringLiteral("OrderNo"), edOrderNo->text());
    // The rate goes to the report as typed, not as the figure Update parsed from it.
    report.setVariable(QStringLiteral("VatRate"), edVat->text());
    report.setVariable(QStringLiteral("Terms"), edTerms->currentText());
    report.setVariable(QStringLiteral("Text"), edText->toPlainText());
    // These hold the values from the last successful Update. They stay at their defaults if the
    // dialog was never accepted.
    report.setVariable(QStringLiteral("NetAmount"), NetAmount);
    report.setVariable(QStringLiteral("VatAmount"), VatAmount);
    report.setVariable(QStringLiteral("TotalAmount"), TotalAmount);
}
