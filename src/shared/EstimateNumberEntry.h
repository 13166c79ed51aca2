#pragma once
#include <QString>

class Connection;
class QCheckBox;
class QDialog;
class QLineEdit;

// The estimate number of the dialogs that make an estimate (new estimate, save copy as): a number
// box and an "Auto" check box, and the questions asked on the way to a number.

// The number to go on with: with `automatic` ticked a newly drawn one (shown in the box), else the
// typed one in upper case. Empty when there is none to go on with now: the question asked has
// either handed the box back to the user or rejected the dialog.
QString chooseEstimateNumber(QDialog& dialog, QCheckBox* automatic, QLineEdit* number, Connection& db);

// Unticks `automatic` and hands the emptied number box to the user.
void switchToManualNumbering(QCheckBox* automatic, QLineEdit* number);

// Whether an estimate of that number exists, read in a transaction of its own on db.
bool estimateNumberTaken(Connection& db, const QString& number);
