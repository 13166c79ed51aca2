// The creation routine itself: what it refuses, what it leaves behind when a script fails, the
// demonstration catalogue, and the brenvo-createdb command that the run command uses.
#include "TestDatabase.h"
#include "TestSql.h"
#include "TestSupport.h"
#include "data/Connection.h"
#include "data/Query.h"
#include "data/Statement.h"
#include "platform/Errors.h"
#include "platform/FirebirdEnvironment.h"
#include "platform/KnownFolders.h"
#include "schema/DatabaseCreator.h"

#include <QtTest>

namespace {

int count(Connection& db, const QString& sql)
{
    Statement st(db);
    st.prepare(sql);
    st.execute();
    const int n = st.fetch() ? st.output(0).toInt() : -1;
    st.closeCursor();
    return n;
}

// A copy of the project's scripts with one more script appended.
void copySchemaWith(const QString& dir, const QString& extraName, const QByteArray& extra)
{
    for (const QString& script : DatabaseCreator::scriptFiles(TestDatabase::schemaDir()))
        QVERIFY(QFile::copy(script, dir + u'/' + QFileInfo(script).fileName()));
    QFile file(dir + u'/' + extraName);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(extra);
}

// Runs brenvo-createdb: its exit code and all it printed.
QPair<int, QString> run(const QStringList& args)
{
    QProcess process;
    process.start(TestSupport::binDir() + "/brenvo-createdb", args);
    if (!process.waitForFinished(120000))
        return {-1, QStringLiteral("did not finish")};
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError())};
}

}

class TestDatabaseCreator : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void failingScriptLeavesNoFile();
    void existingFileIsNotTouched();
    void demoCatalogue();
    void createdbCommand();
    void updateCommandCorrectsAnOlderDatabase();
    void updateGivesSectionsTheirIdentity();
    void updateKeepsTheClipboard();

private:
    void olderDatabaseUpdated();
    void olderClipboardUpdated();
};

namespace {

// A database made (as its owner) before the update scripts from `firstMissing` on: by a copy of the
// project's scripts without them.
struct OlderDatabase {
    QTemporaryDir schema;
    QTemporaryDir target;
    DatabaseCreator::Options options;

    OlderDatabase(const QString& firstMissing, const QString& file)
    {
        options.target = DatabaseCreator::ownerTarget(target.filePath(file));
        options.schemaDir = TestDatabase::schemaDirBefore(firstMissing, schema);
        DatabaseCreator::create(options);
    }
};

}

void TestDatabaseCreator::initTestCase()
{
    setupFirebirdEnvironment(TestSupport::binDir());
}

void TestDatabaseCreator::failingScriptLeavesNoFile()
{
    QTemporaryDir schema;
    copySchemaWith(schema.path(), "099-broken.sql",
                   "/* fine so far; */\nCREATE TABLE EXTRA (X INTEGER);\n\nINSERT INTO NO_SUCH_TABLE VALUES (1);\n");
    QTemporaryDir target;
    DatabaseCreator::Options options;
    options.target = DatabaseCreator::ownerTarget(target.filePath("BROKEN.FDB"));
    options.schemaDir = schema.path();
    try {
        DatabaseCreator::create(options);
        QFAIL("a broken script was accepted");
    } catch (const AppError& e) {
        QVERIFY2(e.message().startsWith("099-broken.sql, line 4:"), qPrintable(e.message()));
        QVERIFY2(e.message().contains("NO_SUCH_TABLE"), qPrintable(e.message()));
    }
    QVERIFY(!QFileInfo::exists(options.target.path));
}

void TestDatabaseCreator::existingFileIsNotTouched()
{
    QTemporaryDir target;
    const QString path = target.filePath("KELMEST.FDB");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("someone's data");
    file.close();

    DatabaseCreator::Options options;
    options.target = DatabaseCreator::ownerTarget(path);
    options.schemaDir = TestDatabase::schemaDir();
    QVERIFY_THROWS_EXCEPTION(AppError, DatabaseCreator::create(options));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("someone's data"));
}

// The demonstration catalogue hangs together: every part has its manufacturer, range and
// suppliers, and the assembly's lines are parts of the catalogue.
void TestDatabaseCreator::demoCatalogue()
{
    TestDatabase demo(true);
    Connection db(demo.params());
    db.connect();
    QVERIFY(count(db, "SELECT COUNT(*) FROM PART") >= 3);
    QVERIFY(count(db, "SELECT COUNT(*) FROM MAN WHERE CODE <> 9000") >= 2);
    QVERIFY(count(db, "SELECT COUNT(*) FROM SUPPLIER WHERE ID <> 1") >= 2);
    QCOMPARE(count(db, "SELECT COUNT(*) FROM PART P WHERE NOT EXISTS"
                       " (SELECT 1 FROM MANSUB R WHERE R.CODE = P.MANUFACTURER AND R.SUBCODE = P.RANGE)"), 0);
    QCOMPARE(count(db, "SELECT COUNT(*) FROM PART P WHERE NOT EXISTS (SELECT 1 FROM MAN M WHERE M.CODE = P.MANUFACTURER"
                       " AND M.SHORTDESC = P.MANDESC)"), 0);
    QCOMPARE(count(db, "SELECT COUNT(*) FROM PART P WHERE NOT EXISTS (SELECT 1 FROM SUPPLIER S WHERE S.ID = P.PREFSUP)"),
             0);
    QCOMPARE(count(db, "SELECT COUNT(*) FROM ASS"), 1);
    QVERIFY(count(db, "SELECT COUNT(*) FROM ASSDETAIL") >= 2);
    QCOMPARE(count(db, "SELECT COUNT(*) FROM ASSDETAIL A WHERE NOT EXISTS (SELECT 1 FROM PART P WHERE P.UN = A.UN)"), 0);
    db.disconnect();
}

// The run command: brenvo-createdb --if-missing --demo creates the default database once and then
// leaves it alone.
void TestDatabaseCreator::createdbCommand()
{
    QVERIFY(QFileInfo::exists(TestSupport::binDir() + "/brenvo-createdb"));
    const QString path = defaultDatabasePath();
    QFile::remove(path);


    const auto first = run({"--if-missing", "--demo"});
    QVERIFY2(first.first == 0, qPrintable(first.second));
    QVERIFY(QFileInfo::exists(path));
    {
        Connection db(DatabaseCreator::ownerTarget(path));
        db.connect();
        QVERIFY(count(db, "SELECT COUNT(*) FROM PART") >= 3);
        db.executeImmediate("UPDATE DEFAULTS SET COMPANY = 'Kept'");
        db.commit();
        db.disconnect();
    }

    const auto again = run({"--if-missing", "--demo"});
    QVERIFY2(again.first == 0, qPrintable(again.second));
    const auto refused = run({});
    QVERIFY2(refused.first != 0 && refused.second.contains("exists already"), qPrintable(refused.second));
    {
        Connection db(DatabaseCreator::ownerTarget(path));
        db.connect();
        QCOMPARE(count(db, "SELECT COUNT(*) FROM DEFAULTS WHERE COMPANY = 'Kept'"), 1);
        db.disconnect();
    }
    QFile::remove(path);

    // An explicit path, without the demonstration catalogue.
    QTemporaryDir dir;
    const auto named = run({dir.filePath("named.fdb")});
    QVERIFY2(named.first == 0, qPrintable(named.second));
    Connection db(DatabaseCreator::ownerTarget(dir.filePath("named.fdb")));
    db.connect();
    QCOMPARE(count(db, "SELECT COUNT(*) FROM PART"), 0);
    db.disconnect();
}

// A database made before the part-cost rule, holding the costs that price changes left behind:
// brenvo-createdb --update corrects them and from then on the database keeps them; run again, it
// changes nothing. A missing database is named, not created.
void TestDatabaseCreator::updateCommandCorrectsAnOlderDatabase()
{
    TestDatabase older(true);
    const auto costs = [&] {
        return TestSql::readRows(older.params(), "SELECT UN, NET1, NET2, PDISC, CARTONCOST, SPLITCARTONCOST FROM PART "
                                                 "WHERE UN IN ('DEMO0003', 'DEMO0004') ORDER BY UN");
    };
    {
        Connection db(older.params());
        db.connect();
        db.executeImmediate("DROP TRIGGER PART_COSTS");
        db.executeImmediate("DROP FUNCTION PART_COST");
        db.commit();
        // A global update of +10 % and an edit of the net price, as they were written before.
        db.executeImmediate("UPDATE PART SET NET1 = 7.095, NET2 = 6.578 WHERE UN = 'DEMO0003'");
        db.executeImmediate("UPDATE PART SET NET2 = 1.25 WHERE UN = 'DEMO0004'");
        db.commit();
        db.disconnect();
    }
    QCOMPARE(costs(), (QStringList{"DEMO0003|7.0950|6.5780|40.0000|3.5880|3.8700", "DEMO0004|1.2200|1.2500|40.0000|0.6540|0.7320"}));

    for (int pass = 0; pass < 2; ++pass) {
        const auto updated = run({older.path(), "--update"});
        QVERIFY2(updated.first == 0, qPrintable(updated.second));
        QVERIFY2(updated.second.contains("is up to date"), qPrintable(updated.second));
        QCOMPARE(costs(), (QStringList{"DEMO0003|7.0950|6.5780|40.0000|3.9468|4.2570", "DEMO0004|1.2200|1.2500|40.0000|0.7500|0.7320"}));
    }
    {
        Connection db(older.params());
        db.connect();
        db.executeImmediate("UPDATE PART SET PDISC = 50 WHERE UN = 'DEMO0004'");
        db.commit();
        db.disconnect();
    }
    QCOMPARE(costs().value(1), QStringLiteral("DEMO0004|1.2200|1.2500|50.0000|0.6250|0.6100"));

    QTemporaryDir dir;
    const auto missing = run({dir.filePath("none.fdb"), "--update"});
    QVERIFY2(missing.first == 1 && missing.second.contains("does not exist"), qPrintable(missing.second));
    QVERIFY(!QFileInfo::exists(dir.filePath("none.fdb")));
    const auto mixed = run({older.path(), "--update", "--demo"});
    QCOMPARE(mixed.first, 2);
}

// A database made before sections had an identity (the scripts without update/020), holding two
// estimates, the second a copy of the first, and a section without a name: brenvo-createdb --update
// gives every section an identity of its own in its estimate, which later runs keep; new sections
// get theirs from the database; a write finds a section by it; the section without a name can be
// renamed.
void TestDatabaseCreator::updateGivesSectionsTheirIdentity()
{
    try {
        olderDatabaseUpdated();
    } catch (const AppError& e) {
        QFAIL(qPrintable(e.message()));
    }
}

void TestDatabaseCreator::olderDatabaseUpdated()
{
    const OlderDatabase older("020-", "OLDER.FDB");
    if (QTest::currentTestFailed())
        return;
    const DatabaseCreator::Options& options = older.options;
    {
        Connection db(options.target);
        db.connect();
        QCOMPARE(count(db, "SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'SECTIONMARKUP' AND "
                           "RDB$FIELD_NAME = 'SECTIONID'"),
                 0);
        QCOMPARE(count(db, "SELECT COUNT(*) FROM SQLVER WHERE VER_ID >= 27"), 0);
        db.executeImmediate("INSERT INTO HEADER (ESTIMATE) VALUES ('OLD1')");
        db.executeImmediate("INSERT INTO SECTIONMARKUP (ESTIMATE, SECTIONNO, SECTIONNAME) VALUES ('OLD1', 0, ' ALL SECTIONS')");
        db.commit();
        for (const char* name : {"'Ground'", "'First'", "NULL"})
            db.executeImmediate("EXECUTE PROCEDURE SPSECTION_INSERT('OLD1', " + QString::fromLatin1(name) + ", 1, 0, 0, 0, 0)");
        db.executeImmediate("EXECUTE PROCEDURE COPY_ESTIMATE('OLD1', 'OLD2')");
        db.commit();
        db.disconnect();
    }
    const auto identities = [&] {
        return TestSql::readRows(options.target, "SELECT ESTIMATE, SECTIONNO, SECTIONID FROM SECTIONMARKUP ORDER BY 1, 2");
    };
    QStringList first;
    for (int pass = 0; pass < 2; ++pass) {
        const auto updated = run({options.target.path, "--update"});
        QVERIFY2(updated.first == 0, qPrintable(updated.second));
        if (pass == 1) {
            QCOMPARE(identities(), first);
            break;
        }
        first = identities();
        QCOMPARE(first.size(), 8);
        Connection db(options.target);
        db.connect();
        for (const char* estimate : {"OLD1", "OLD2"})
            QCOMPARE(count(db, QStringLiteral("SELECT COUNT(DISTINCT SECTIONID) FROM SECTIONMARKUP WHERE ESTIMATE = '%1'")
                                   .arg(QString::fromLatin1(estimate))),
                     4);
        QCOMPARE(count(db, "SELECT COUNT(*) FROM SQLVER WHERE VER_ID = 27"), 1);
        QCOMPARE(count(db, "SELECT COUNT(*) FROM SQLVER WHERE VER_ID = 28"), 1);
        db.disconnect();
    }
    Connection db(options.target);
    db.connect();
    db.executeImmediate("EXECUTE PROCEDURE SPSECTION_INSERT('OLD1', 'Roof', 1, 0, 0, 0, 0)");
    QCOMPARE(count(db, "SELECT COUNT(DISTINCT SECTIONID) FROM SECTIONMARKUP WHERE ESTIMATE = 'OLD1' AND SECTIONID IS NOT NULL"),
             5);
    Query roof(db, "EXECUTE PROCEDURE SECTION_BY_ID('OLD1', :ID)");
    roof.param("ID").setAsInteger(count(db, "SELECT SECTIONID FROM SECTIONMARKUP WHERE SECTIONNAME = 'Roof'"));
    roof.execute();
    QCOMPARE(roof.field("SECTIONNO").asInteger(), qint64(4));
    db.executeImmediate("EXECUTE PROCEDURE SPSECTION_EDIT('OLD1', 3, 'Basement', 1, 1, 0, 0, '', 0)");
    QCOMPARE(count(db, "SELECT COUNT(*) FROM SECTIONMARKUP WHERE ESTIMATE = 'OLD1' AND SECTIONNAME = 'Basement'"), 1);
    db.rollback();
    db.disconnect();
}

// A database made before the clipboard found its lines by their identity alone (the scripts without
// update/030), with a user's clipboard of two lines: one row as a copy left it, one naming the
// section number its line had before a colleague's move (as a copy committed just after the move
// could leave it). After brenvo-createdb --update (run twice) the database is at the version the
// program asks for, and a paste finds both lines, also after a further move, which leaves the
// clipboard as it was.
void TestDatabaseCreator::updateKeepsTheClipboard()
{
    try {
        olderClipboardUpdated();
    } catch (const AppError& e) {
        QFAIL(qPrintable(e.message()));
    }
}

void TestDatabaseCreator::olderClipboardUpdated()
{
    const OlderDatabase older("030-", "OLDCLIP.FDB");
    if (QTest::currentTestFailed())
        return;
    const DatabaseCreator::Options& options = older.options;
    const QString clipboard = "SELECT USERID, SECTION_NO, SUBSECTION_NO, ID_NO, QTY FROM CLIPBOARD ORDER BY INDEXID";
    QStringList copied;
    {
        Connection db(options.target);
        db.connect();
        QCOMPARE(count(db, "SELECT COUNT(*) FROM SQLVER WHERE VER_ID >= 28"), 0);
        db.executeImmediate("INSERT INTO HEADER (ESTIMATE) VALUES ('CB1')");
        db.executeImmediate("INSERT INTO SECTIONMARKUP (ESTIMATE, SECTIONNO, SECTIONNAME) VALUES ('CB1', 0, ' ALL SECTIONS')");
        db.commit();
        for (const char* name : {"'Ground'", "'First'"})
            db.executeImmediate("EXECUTE PROCEDURE SPSECTION_INSERT('CB1', " + QString::fromLatin1(name) + ", 1, 0, 0, 0, 0)");
        for (const char* line : {"1, 'Cable', 2", "2, 'Tray', 3"})
            db.executeImmediate("INSERT INTO ITEM (ESTIMATE, SECTIONNO, INDEXID, DESCRIPTION, QTY, ACTUALTRADE, ACTUALCOST, "
                                "FIT, UN) VALUES ('CB1', 2, " + QString::fromLatin1(line) + ", 10, 8, 0.5, 'SP_NON_DB')");
        db.executeImmediate("EXECUTE PROCEDURE RECALC_ESTIMATE('CB1')");
        db.executeImmediate("INSERT INTO CLIPBOARD (USERID, ESTIMATE, SECTION_NO, SUBSECTION_NO, ID_NO, QTY) SELECT 'ANNE', "
                            "ESTIMATE, IIF(DESCRIPTION = 'Cable', 2, 1), SUBSECTIONNO, ID_NO, QTY FROM ITEM ORDER BY INDEXID");
        db.commit();
        db.disconnect();
        copied = TestSql::readRows(options.target, clipboard);
        QCOMPARE(copied.size(), 2);
    }
    for (int pass = 0; pass < 2; ++pass) {
        const auto updated = run({options.target.path, "--update"});
        QVERIFY2(updated.first == 0, qPrintable(updated.second));
    }
    QCOMPARE(TestSql::readRows(options.target, clipboard), copied);
    Connection db(options.target);
    db.connect();
    QCOMPARE(count(db, "SELECT COUNT(*) FROM SQLVER WHERE VER_ID = 28"), 1);
    db.executeImmediate("EXECUTE PROCEDURE MOVE_SECTION('CB1', 2, 1)");
    Query paste(db, "EXECUTE PROCEDURE CLIPBOARD_PASTE('ANNE', 'CB1', 2, 0, 1, 1, 0, 0, 0, 0, 1)");
    paste.execute();
    QCOMPARE(paste.field("LINES").asInteger(), qint64(2));
    db.commit();
    QCOMPARE(TestSql::readRows(options.target, "SELECT S.SECTIONNAME, I.DESCRIPTION FROM ITEM I JOIN SECTIONMARKUP S ON "
                                               "S.ESTIMATE = I.ESTIMATE AND S.SECTIONNO = I.SECTIONNO ORDER BY I.INDEXID"),
             (QStringList{"First|Cable", "First|Tray", "Ground|Cable", "Ground|Tray"}));
    QCOMPARE(TestSql::readRows(options.target, clipboard), copied);
    db.disconnect();
}

QTEST_GUILESS_MAIN(TestDatabaseCreator)
#include "test_database_creator.moc"
