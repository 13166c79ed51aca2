#pragma once
#include <QString>
#include <optional>

class Connection;

// Automatic estimate numbers: DEFAULTS.ESTIMATE_NO_PREFIX (upper case) followed by the running
// number DEFAULTS.NEXTESTIMATENO, without leading zeros.
//
// Each number is drawn by advancing NEXTESTIMATENO in one UPDATE ... RETURNING, committed at once in
// a transaction of its own, so the counter only moves forward and two users can never be handed the
// same number. A drawn number that an estimate already has is skipped for good and the next one is
// drawn. A drawn number stays used even when the estimate is not created afterwards.
//
// The routine commits the connection's default transaction (with whatever else it holds): callers
// run it with no work of their own pending.

// How many taken numbers in a row are skipped before the user is asked to enter one by hand.
inline constexpr int MaxTakenEstimateNumbers = 100;

// The longest estimate number the database takes.
inline constexpr int MaxEstimateNumberLength = 10;

// The next free number; nullopt when MaxTakenEstimateNumbers numbers in a row were all taken (they
// stay used). A number longer than MaxEstimateNumberLength is an AppError naming it; the counter is
// then left as it was. Database errors are raised after rolling back.
std::optional<QString> NextEstimateNumber(Connection& db);

// Whether an estimate of that number exists (exact match; numbers are stored upper case). Runs in the
// connection's default transaction, started unless active, and leaves it open.
bool EstimateExists(Connection& db, const QString& estimate);

// The questions of the dialogs that number a new estimate (new estimate, save copy as).
inline constexpr const char* EstimateExistsMessage = "Estimate already Exist. Re-Enter Code?";
inline constexpr const char* AllAutoNumbersTakenMessage =
    "Next Auto Estimate Code Already Exist. Would you like to enter next estimate code Manually?\r(If not, you "
    "should edit the next default estimate number to an acceptable value)";
inline constexpr const char* NoEstimateCodeMessage = "No Estimate Code Entered. Did you wish to exit anyway?";

// The message for an automatic number that does not fit.
QString estimateNumberTooLongMessage(const QString& number);
