#include "shared/EstimateNumberEntry.h"

#include "data/RunInTransaction.h"
#include "platform/Dialogs.h"
#include "platform/UpperCaseInput.h"
#include "shared/EstimateNumbering.h"

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>

namespace {

bool askedYes(const char* question)
{
    return Dialogs::message(Dialogs::Kind::Information, QString::fromUtf8(question), Dialogs::Yes | Dialogs::No,
                            Dialogs::Yes)
        == Dialogs::Yes;
}

QString drawnNumber(QDialog& dialog, QCheckBox* automatic, QLineEdit* box, Connection& db)
{
    // Every try draws a number of its own: one drawn by an earlier, failed try may be taken by now,
    // and drawing never hands the same number to two users.
    const std::optional<QString> number = NextEstimateNumber(db);
    if (number) {
        box->setText(*number);
        return *number;
    }
    box->clear();
    if (askedYes(AllAutoNumbersTakenMessage))
        switchToManualNumbering(automatic, box);
    else
        dialog.reject();
    return {};
}

QString typedNumber(QDialog& dialog, QLineEdit* box, Connection& db)
{
    const QString number = UpperCaseInput::upperCase(box->text().trimmed());
    box->setText(number);
    if (number.isEmpty()) {
        if (askedYes(NoEstimateCodeMessage))
            dialog.reject();
        else
            box->setFocus();
        return {};
    }
    if (estimateNumberTaken(db, number)) {
        box->clear();
        if (askedYes(EstimateExistsMessage))
            box->setFocus();
        else
            dialog.reject();
        return {};
    }
    return number;
}

} // namespace

QString chooseEstimateNumber(QDialog& dialog, QCheckBox* automatic, QLineEdit* number, Connection& db)
{
    return automatic->isChecked() ? drawnNumber(dialog, automatic, number, db) : typedNumber(dialog, number, db);
}

void switchToManualNumbering(QCheckBox* automatic, QLineEdit* number)
{
    automatic->setChecked(false);
    number->setEnabled(true);
    number->clear();
    number->setFocus();
}

bool estimateNumberTaken(Connection& db, const QString& number)
{
    return runInTransaction(db, [&] { return EstimateExists(db, number); });
}
