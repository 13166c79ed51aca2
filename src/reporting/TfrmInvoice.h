#pragma once
#include "data/Money.h"

#include <QDialog>
#include <QString>

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QTextEdit;
class Report;
class TDataModuleReport;

// "Invoice Details": the details of an invoice and its amounts, worked out from the section rates
// prepared just before. Update validates the tax, computes the amounts, takes the invoice number
// when "Auto Inc." is ticked and commits; a failure is shown and the dialog stays open.
class TfrmInvoice : public QDialog {
    Q_OBJECT
public:
    static constexpr int HelpContext = 22;

    TfrmInvoice(TDataModuleReport& reportData, QWidget* parent = nullptr);

    // R(tax % x net / 100), one half-even rounding.
    static Money taxOf(Money net, Money percent);

    // The invoice variables of the report, from the dialog after OK.
    void setReportVariables(Report& report) const;

    QString VatReg;
    Money NetAmount, VatAmount, TotalAmount;

    QDateEdit* edInvDate;
    QLineEdit* edInvoice;
    QCheckBox* cbAutoInc;
    QLineEdit* edVat;
    QLineEdit* edOrderNo;
    QComboBox* edTerms;
    QTextEdit* edText;
    QAction* ActionUpdate;
    QAction* ActionCancel;
    QAction* ActionHelp;

private:
    void FormCreate();
    void ActionUpdateExecute();

    TDataModuleReport& m_data;
    QString m_storedNumber;   // the number the defaults held when the dialog opened
};
