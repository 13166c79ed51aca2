#pragma once
#include <QList>
#include <QString>

// One statement of an SQL script, as the database engine takes it: without its terminator, and
// with the line of the script on which it starts (for error messages).
struct SqlStatement {
    QString text;
    int line = 0;
};

// Splits a script written for isql into the statements to execute one by one.
// - Statements end at the current terminator (";" at first); "SET TERM x y" changes the terminator
//   to x (it is the way PSQL bodies, which contain ";", are written) and is not returned itself.
// - A terminator inside a string literal ('...', '' for a quote), a quoted name ("...") or a
//   comment (/* ... */, -- to the end of the line) does not end a statement.
// - Comments before a statement are dropped; text holding only comments and blanks is no statement.
// - Text after the last terminator is a statement of its own.
// An unterminated string, quoted name or block comment is an error (AppError naming the line).
QList<SqlStatement> splitSqlScript(const QString& script);
