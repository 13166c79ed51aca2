#pragma once
#include <QString>
#include <QStringList>

// Splits text at delimiter; n delimiters give n + 1 fields, empty ones included. A double quote opens
// a quoted stretch in which the delimiter does not split; a quote followed by a space, ", ", "" ",
// "", " or "","" " stands for an inch mark and does not close it. Quotes stay in the fields.
QStringList SplitQuotedList(const QString& text, QChar delimiter);

// A word for a POSIX shell: as it is when nothing in it is special there, otherwise in single quotes,
// so that a command shown to the user can be pasted into a terminal as it stands.
QString shellWord(const QString& text);
