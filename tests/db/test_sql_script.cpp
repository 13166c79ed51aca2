// Splitting the DDL scripts into statements: terminators count only in plain SQL text.
#include "platform/Errors.h"
#include "schema/SqlScript.h"

#include <QtTest>

class TestSqlScript : public QObject {
    Q_OBJECT
private slots:
    void splits_data();
    void splits();
    void startLines();
    void unterminated_data();
    void unterminated();
};

// Each row pairs a script with the exact statement texts expected from it: terminators and the
// whitespace and comments around statements are dropped, while text inside a statement, comments
// included, is kept as written.
void TestSqlScript::splits_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("statements");

    QTest::newRow("plain") << "CREATE TABLE A (X INTEGER);\nCREATE TABLE B (Y INTEGER);"
                           << QStringList{"CREATE TABLE A (X INTEGER)", "CREATE TABLE B (Y INTEGER)"};
    QTest::newRow("last statement without terminator")
        << "INSERT INTO A VALUES (1);\nINSERT INTO A VALUES (2)\n"
        << QStringList{"INSERT INTO A VALUES (1)", "INSERT INTO A VALUES (2)"};
    // A semicolon inside single quotes is string content, so it neither ends nor splits the
    // statement.
    QTest::newRow("semicolon in a string") << "INSERT INTO T VALUES ('a;b');"
                                           << QStringList{"INSERT INTO T VALUES ('a;b')"};
    // The doubled quote in 'it''s' is an escaped quote, so the string stays open past it and the
    // semicolon after "s" is still string text; the semicolon after the closing parenthesis ends
    // the first statement.
    QTest::newRow("doubled quote in a string") << "INSERT INTO T VALUES ('it''s; fine');SELECT 1 FROM RDB$DATABASE;"
                                               << QStringList{"INSERT INTO T VALUES ('it''s; fine')",
                                                              "SELECT 1 FROM RDB$DATABASE"};
    QTest::newRow("semicolon in a quoted name") << "CREATE TABLE \"A;B\" (X INTEGER);"
                                                << QStringList{"CREATE TABLE \"A;B\" (X INTEGER)"};
    QTest::newRow("semicolon in comments")
        << "/* one; two */ CREATE TABLE A (X INTEGER); -- three; four\nCREATE TABLE B (Y INTEGER);"
        << QStringList{"CREATE TABLE A (X INTEGER)", "CREATE TABLE B (Y INTEGER)"};
    // The apostrophe in a line comment must not open a string, or the rest of the script would be
    // swallowed.
    QTest::newRow("quote inside a comment") << "-- don't stop here\nCREATE TABLE A (X INTEGER);"
                                            << QStringList{"CREATE TABLE A (X INTEGER)"};
    // The semicolon after "c" sits in a line comment, so the statement runs on to the ";" after
    // the closing parenthesis on the next line, and both comments stay in its text.
    QTest::newRow("comment inside a statement keeps it whole")
        << "CREATE TABLE A (\n  X INTEGER, /* a; b */\n  Y INTEGER -- c;\n);"
        << QStringList{"CREATE TABLE A (\n  X INTEGER, /* a; b */\n  Y INTEGER -- c;\n)"};
    // Terminators with nothing but comments or blanks before them produce no statements at all, so
    // the expected list is empty.
    QTest::newRow("only comments and blanks") << "/* nothing */\n\n-- at all\n;  ;" << QStringList{};
    // SET TERM lines switch the terminator and never appear as statements; while "^" is the
    // terminator, the ";" inside the trigger body is plain text.
    QTest::newRow("set term around a trigger")
        << "CREATE SEQUENCE G;\nSET TERM ^ ;\nCREATE TRIGGER T FOR A BEFORE INSERT AS\nBEGIN\n  NEW.X = 1;\nEND^\n"
           "SET TERM ; ^\nCREATE TABLE B (Y INTEGER);"
        << QStringList{"CREATE SEQUENCE G", "CREATE TRIGGER T FOR A BEFORE INSERT AS\nBEGIN\n  NEW.X = 1;\nEND",
                       "CREATE TABLE B (Y INTEGER)"};
    QTest::newRow("set term in lower case with a two-character terminator")
        << "set term !! ;\nEXECUTE BLOCK AS BEGIN END!!\nset term ; !!\nSELECT 1 FROM RDB$DATABASE;"
        << QStringList{"EXECUTE BLOCK AS BEGIN END", "SELECT 1 FROM RDB$DATABASE"};
    // A string is honoured under a changed terminator too: the "^" in the exception text does not
    // end the procedure.
    QTest::newRow("new terminator inside a PSQL string")
        << "SET TERM ^ ;\nCREATE PROCEDURE P AS BEGIN EXCEPTION E '^ not the end'; END^\nSET TERM ; ^"
        << QStringList{"CREATE PROCEDURE P AS BEGIN EXCEPTION E '^ not the end'; END"};
}

// Compares only the texts; the line numbers are checked separately in startLines.
void TestSqlScript::splits()
{
    QFETCH(QString, script);
    QFETCH(QStringList, statements);
    QStringList texts;
    for (const SqlStatement& statement : splitSqlScript(script))
        texts.append(statement.text);
    QCOMPARE(texts, statements);
}

void TestSqlScript::startLines()
{
    const QString script = "/* header\n   comment */\n\nCREATE TABLE A (X INTEGER);\n\n"
                           "SET TERM ^ ;\n-- a trigger\nCREATE TRIGGER T FOR A BEFORE INSERT AS\nBEGIN\nEND^\n"
                           "SET TERM ; ^\n  INSERT INTO A\n  VALUES (1);";
    const QList<SqlStatement> statements = splitSqlScript(script);
    QCOMPARE(statements.size(), 3);
    QCOMPARE(statements[0].line, 4);
    QCOMPARE(statements[1].line, 8);
    QCOMPARE(statements[2].line, 12);
}

// Each message names the line on which the unclosed string, quoted name or comment was opened, not
// the last line of the script.
void TestSqlScript::unterminated_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("message");
    QTest::newRow("string") << "SELECT 1 FROM RDB$DATABASE;\nINSERT INTO T VALUES ('open;\n"
                            << "String opened on line 2 is never closed.";
    QTest::newRow("quoted name") << "CREATE TABLE \"A (X INTEGER);" << "Quoted name opened on line 1 is never closed.";
    QTest::newRow("comment") << "CREATE TABLE A (X INTEGER);\n\n/* open" << "Comment opened on line 3 is never closed.";
}

// Any script accepted without an AppError fails the row; the error text must match exactly.
void TestSqlScript::unterminated()
{
    QFETCH(QString, script);
    QFETCH(QString, message);
    try {
        splitSqlScript(script);
        QFAIL("an unterminated script was accepted");
    } catch (const AppError& e) {
        QCOMPARE(e.message(), message);
    }
}

QTEST_GUILESS_MAIN(TestSqlScript)
#include "test_sql_script.moc"
