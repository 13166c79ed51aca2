#pragma once
#include <QVariant>

class Connection;

// The letter text a new estimate starts with (a new estimate, or a copy given the default text):
// that of the first quotation text, null when there is none. Read in db's current transaction.
QVariant DefaultLetterText(Connection& db);
