// The customer address book against a fresh estimating database: the contact built from the name
// parts, the clipboard text, the search by name, the in-use refusals, failed writes and entries
// that share a name.
#include "shared/TDataModuleCustomer.h"

#include "RegisterFixture.h"
#include "data/DbError.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <memory>

using namespace RegisterFixture;

// Each test gets its own module over the same database, emptied in init, so pending changes and
// open rows never carry over between tests.
class TestCustomer : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        initTests();
        m_db = std::make_unique<TestDatabase>();
        // A rule of the database that refuses one name, so that a write fails on the server.
        runSql(m_db->params(), {QStringLiteral("ALTER TABLE CUSTOMER ADD CONSTRAINT CK_TEST_REFUSED CHECK (NAME <> 'Refused')")});
    }

    void init()
    {
        Dialogs::clearScript();
        // Tables whose rows name a customer are emptied before CUSTOMER itself.
        // deleteRefusedWhileInUse fills them with rows that point at customer 901.
        runSql(m_db->params(), {QStringLiteral("DELETE FROM ENQUIRY"), QStringLiteral("DELETE FROM EQUIPMENT_REGISTER"),
                                QStringLiteral("DELETE FROM APPOINTMENT"), QStringLiteral("DELETE FROM CUSTOMER")});
        // Built after the tables are emptied, then opened, so each test starts from an open, empty
        // list.
        m_book = std::make_unique<TDataModuleCustomer>(m_db->params());
        QVERIFY(m_book->connected());
        m_book->qryCustomer.open();
    }

    // Dropping the module here keeps any updates it still has pending from reaching the next test.
    void cleanup() { m_book.reset(); }

    void contactIsJoinedFromTheNameParts_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        // When any name part is present, the typed contact is replaced by title, first and last
        // name joined with single spaces. An empty part still keeps its space, so "Mr", "John" and
        // "" give "Mr John ".
        QTest::newRow("all three") << "Mrs" << "Ann" << "Lee" << "Someone Else" << "Mrs Ann Lee";
        QTest::newRow("no last name keeps the blank") << "Mr" << "John" << "" << "" << "Mr John ";
        // Two empty parts leave two leading spaces before the last name.
        QTest::newRow("last name only") << "" << "" << "Smith" << "" << "  Smith";
        // Only when all three parts are empty does the typed contact stay as it was.
        QTest::newRow("no parts keep the typed contact") << "" << "" << "" << "Jane Doe" << "Jane Doe";
        QTest::newRow("no parts, no contact") << "" << "" << "" << "" << "";
    }

    void contactIsJoinedFromTheNameParts()
    {
        QFETCH(QString, title);
        QFETCH(QString, first);
        QFETCH(QString, last);
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        Query& q = m_book->qryCustomer;
        q.append();
        q.field(QStringLiteral("NAME")).setAsString(QStringLiteral("Harbour Homes"));
        q.field(QStringLiteral("TITLE")).setAsString(title);
        q.field(QStringLiteral("FIRST_NAME")).setAsString(first);
        q.field(QStringLiteral("LAST_NAME")).setAsString(last);
        q.field(QStringLiteral("CONTACT")).setAsString(typed);
        q.post();
        // After a successful post nothing is left to write. The joined contact is checked both in
        // the table and in the query's own field.
        QVERIFY(!q.updatesPending());
        QCOMPARE(readRows(m_db->params(), QStringLiteral("SELECT CONTACT FROM CUSTOMER")), QStringList{stored});
        QCOMPARE(q.field(QStringLiteral("CONTACT")).asString(), stored);
    }

    // Two entries share a name and differ only by phone. Each post must return its own ID, so that
    // the later edit and delete reach only the intended row.
    void entriesWithTheSameNameStayApart()
    {
        Query& q = m_book->qryCustomer;
        for (const char* phone : {"111", "222"}) {
            q.append();
            q.field(QStringLiteral("NAME")).setAsString(QStringLiteral("Acme"));
            q.field(QStringLiteral("PHONE")).setAsString(QString::fromLatin1(phone));
            q.post();
            QVERIFY(!q.field(QStringLiteral("ID")).isNull());   // the database's number came back
        }
        // Located by phone, since the name alone would match both entries.
        QVERIFY(q.locate(QStringLiteral("PHONE"), {QStringLiteral("222")}));
        q.edit();
        q.field(QStringLiteral("PHONE")).setAsString(QStringLiteral("333"));
        q.post();
        QCOMPARE(readRows(m_db->params(), QStringLiteral("SELECT NAME, PHONE FROM CUSTOMER ORDER BY PHONE")),
                 (QStringList{"Acme|111", "Acme|333"}));

        // The delete is held as a pending change, so the table still holds the row until the
        // search below writes it.
        QVERIFY(q.locate(QStringLiteral("PHONE"), {QStringLiteral("111")}));
        q.deleteRecord();
        m_book->CustomerSearch(QString());   // writes the pending delete
        QCOMPARE(readRows(m_db->params(), QStringLiteral("SELECT NAME, PHONE FROM CUSTOMER")), QStringList{"Acme|333"});
    }

    // Expects ADD2 to be cut to 25 characters on writing, so a 40-character value is stored
    // without a database error.
    void longTextIsCutToItsColumn()
    {
        Query& q = m_book->qryCustomer;
        q.append();
        q.field(QStringLiteral("NAME")).setAsString(QStringLiteral("Harbour Homes"));
        q.field(QStringLiteral("ADD2")).setAsString(QString(40, QLatin1Char('x')));
        q.post();
        QCOMPARE(readRows(m_db->params(), QStringLiteral("SELECT ADD2 FROM CUSTOMER")), QStringList{QString(25, QLatin1Char('x'))});
    }

    // The row is inserted through a separate connection after the list was opened. Expecting it in
    // the list after this post shows that posting reloads the rows, ordered by name.
    void postShowsOtherUsersEntries()
    {
        Query& q = m_book->qryCustomer;
        runSql(m_db->params(), {QStringLiteral("INSERT INTO CUSTOMER (NAME) VALUES ('Added Elsewhere')")});
        q.append();
        q.field(QStringLiteral("NAME")).setAsString(QStringLiteral("Mine"));
        q.post();
        QCOMPARE(columnOf(q, QStringLiteral("NAME")), (QStringList{"Added Elsewhere", "Mine"}));
    }

    // Values are given in the order of the fields list in clipboardText. An empty contact, address
    // line, town or county is left out of the text. The name line stays even when empty, so an
    // empty contact and an empty name give "\n1 High St".
    void clipboardText_data()
    {
        QTest::addColumn<QStringList>("values");   // CONTACT, NAME, ADD1, ADD2, TOWN, COUNTY, POSTCODE
        QTest::addColumn<QString>("text");
        QTest::newRow("contact, name, first line and postcode")
            << QStringList{"Mr A Bell", "Acme", "1 High St", "", "", "", "AB1 2CD"} << "Mr A Bell\nAcme\n1 High St\nAB1 2CD";
        QTest::newRow("every line") << QStringList{"", "Acme", "1 High St", "Old Town", "Leeds", "Yorks", "LS1"}
                                    << "Acme\n1 High St\nOld Town\nLeeds\nYorks\nLS1";
        QTest::newRow("no contact, no name") << QStringList{"", "", "1 High St", "", "", "", ""} << "\n1 High St";
    }

    void clipboardText()
    {
        QFETCH(QStringList, values);
        QFETCH(QString, text);
        const QStringList fields{"CONTACT", "NAME", "ADD1", "ADD2", "TOWN", "COUNTY", "POSTCODE"};
        Query& q = m_book->qryCustomer;
        q.append();
        for (int i = 0; i < fields.size(); ++i)
            q.field(fields.at(i)).setAsString(values.at(i));
        q.post();
        // Puts known text on the clipboard first, so a copy that wrote nothing cannot pass.
        QApplication::clipboard()->setText(QStringLiteral("before"));
        m_book->CopyAddressToClipboard();
        QCOMPARE(QApplication::clipboard()->text(), text);
    }

    // With the query closed there is no current row, and the clipboard is expected to keep its
    // earlier text.
    void closedListLeavesTheClipboardAlone()
    {
        m_book->qryCustomer.close();
        QApplication::clipboard()->setText(QStringLiteral("before"));
        m_book->CopyAddressToClipboard();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("before"));
    }

    void searchByNamePrefix_data()
    {
        // The names are inserted by each run, after init has emptied the table.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("names");
        // The name is matched as a prefix in any letter case. The expected order puts capitals
        // first, so "Abbey Road" comes before "ab" and "abacus".
        QTest::newRow("any letter case, ordered by name") << "ab" << QStringList{"Abbey Road", "ab", "abacus"};
        QTest::newRow("from the start only") << "road" << QStringList{};
        // "ß" becomes two letters when capitalised, so the match must still line up with the
        // stored "Straßenbau".
        QTest::newRow("a capital longer than its letter") << "straß" << QStringList{"Straßenbau"};
        QTest::newRow("empty lists everything") << "" << QStringList{"Abbey Road", "Babbage", "Straßenbau", "ab", "abacus"};
    }

    void searchByNamePrefix()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, names);
        // Inserted through a separate connection, so the rows show only once CustomerSearch
        // requeries.
        runSql(m_db->params(), {QStringLiteral("INSERT INTO CUSTOMER (NAME) VALUES ('abacus')"),
                                QStringLiteral("INSERT INTO CUSTOMER (NAME) VALUES ('Babbage')"),
                                QStringLiteral("INSERT INTO CUSTOMER (NAME) VALUES ('Abbey Road')"),
                                QStringLiteral("INSERT INTO CUSTOMER (NAME) VALUES ('ab')"),
                                QStringLiteral("INSERT INTO CUSTOMER (NAME) VALUES ('Straßenbau')")});
        m_book->CustomerSearch(text);
        QCOMPARE(columnOf(m_book->qryCustomer, QStringLiteral("NAME")), names);
    }

    void deleteRefusedWhileInUse_data()
    {
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("message");
        // Each row points one table at customer 901 and gives the exact information text expected
        // when that customer is deleted.
        QTest::newRow("equipment register") << "INSERT INTO EQUIPMENT_REGISTER (ID, CUSTOMER_ID) VALUES (1, 901)"
                                            << "This Customer is in use by the Equipment Register. If you wish to remove it "
                                               "then you should remove it from the Equipment Register first.";
        QTest::newRow("planner") << "INSERT INTO APPOINTMENT (ID, CUSTOMER_ID) VALUES (1, 901)"
                                 << "This Customer is in use by the Appointment Planner. If you wish to remove it then you "
                                    "should remove it from the Planner first.";
        QTest::newRow("enquiries") << "INSERT INTO ENQUIRY (ENQUIRY_ID, CUSTOMER_ID) VALUES (1, 901)"
                                   << "This Customer is in use by Enquiries. If you wish to remove it then you should "
                                      "remove it from Enquiries first.";
    }

    void deleteRefusedWhileInUse()
    {
        QFETCH(QString, reference);
        QFETCH(QString, message);
        // Customer 901 is referenced by the row's insert. Customer 902 is referenced by nothing,
        // to show that the refusal concerns only the customer in use.
        runSql(m_db->params(), {QStringLiteral("INSERT INTO CUSTOMER (ID, NAME) VALUES (901, 'In Use')"),
                                QStringLiteral("INSERT INTO CUSTOMER (ID, NAME) VALUES (902, 'Free')"), reference});
        Query& q = m_book->qryCustomer;
        // Requeries so the list holds both customers inserted through the separate connection.
        m_book->CustomerSearch(QString());
        QVERIFY(q.locate(QStringLiteral("ID"), {901}));
        // Expects deleteRecord to show one information dialog and throw Abort. Afterwards nothing
        // may be pending and both rows must still be listed.
        QVERIFY_THROWS_EXCEPTION(Abort, q.deleteRecord());
        QCOMPARE(Dialogs::shown().size(), 1);
        QCOMPARE(Dialogs::shown().first().kind, Dialogs::Kind::Information);
        QCOMPARE(Dialogs::shown().first().text, message);
        QVERIFY(!q.updatesPending());
        QCOMPARE(q.recordCount(), 2);

        // Another customer is not held back by it.
        QVERIFY(q.locate(QStringLiteral("ID"), {902}));
        // Here the delete is only queued. The search that follows writes it, leaving the customer
        // in use alone in the table.
        q.deleteRecord();
        m_book->CustomerSearch(QString());
        QCOMPARE(readRows(m_db->params(), QStringLiteral("SELECT NAME FROM CUSTOMER")), QStringList{"In Use"});
    }

    // The check constraint added in initTestCase refuses the name "Refused", so the server rejects
    // the post.
    void failedWriteIsReportedAndKept()
    {
        Query& q = m_book->qryCustomer;
        q.append();
        q.field(QStringLiteral("NAME")).setAsString(QStringLiteral("Refused"));
        // The failed post throws DbError but keeps the entry pending, and nothing reaches the
        // table.
        QVERIFY_THROWS_EXCEPTION(DbError, q.post());
        QVERIFY(q.updatesPending());
        QVERIFY(readRows(m_db->params(), QStringLiteral("SELECT NAME FROM CUSTOMER")).isEmpty());

        // Corrected and posted again, the same entry is written once.
        q.edit();
        q.field(QStringLiteral("NAME")).setAsString(QStringLiteral("Accepted"));
        q.post();
        QVERIFY(!q.updatesPending());
        QCOMPARE(readRows(m_db->params(), QStringLiteral("SELECT NAME FROM CUSTOMER")), QStringList{"Accepted"});
    }

    void refusedChangeAsksBeforeItIsDiscarded()
    {
        Query& q = m_book->qryCustomer;
        q.append();
        q.field(QStringLiteral("NAME")).setAsString(QStringLiteral("Refused"));
        QVERIFY_THROWS_EXCEPTION(DbError, q.post());

        // The queued answer No goes to the confirmation dialog. saveOrDiscardPending then returns
        // false and the refused change stays pending.
        Dialogs::queueAnswer(Dialogs::No);
        QVERIFY(!m_book->saveOrDiscardPending());
        QVERIFY(q.updatesPending());
        QCOMPARE(Dialogs::shown().size(), 1);
        QCOMPARE(Dialogs::shown().first().kind, Dialogs::Kind::Confirmation);
        // The confirmation text is expected to carry the server's error, which names the
        // constraint.
        QVERIFY(Dialogs::shown().first().text.contains(QStringLiteral("CK_TEST_REFUSED")));

        // Answering Yes discards the change: the method returns true, the query is empty and the
        // table stays empty.
        Dialogs::queueAnswer(Dialogs::Yes);
        QVERIFY(m_book->saveOrDiscardPending());
        QVERIFY(!q.updatesPending());
        QVERIFY(q.isEmpty());
        QVERIFY(readRows(m_db->params(), QStringLiteral("SELECT NAME FROM CUSTOMER")).isEmpty());
    }

    void connectionFailureShowsWhereItLooked_data()
    {
        QTest::addColumn<int>("protocol");
        QTest::addColumn<QString>("details");
        // "%1" stands for the database path and is filled in by the test. The parts are separated
        // by "\r". With the local protocol, the server part is empty.
        QTest::newRow("local") << int(ConnectionParams::Protocol::Local) << "FDB: %1\rServer: ";
        QTest::newRow("tcp/ip") << int(ConnectionParams::Protocol::TcpIp) << "FDB: %1\rServer: 127.0.0.1/1\rProtocol: TCP/IP";
    }

    void connectionFailureShowsWhereItLooked()
    {
        QFETCH(int, protocol);
        QFETCH(QString, details);
        ConnectionParams params = m_db->params();
        params.path += QStringLiteral(".missing");
        // The protocol travels through the data table as an int and is cast back here.
        params.protocol = static_cast<ConnectionParams::Protocol>(protocol);
        if (params.protocol == ConnectionParams::Protocol::TcpIp)
            params.server = QStringLiteral("127.0.0.1/1");   // nothing listens there
        // Clears the script again, so the two dialogs counted below come only from this module's
        // failed connection.
        Dialogs::clearScript();
        TDataModuleCustomer book(params);
        QVERIFY(!book.connected());
        const QList<Dialogs::Shown> shown = Dialogs::shown();
        QCOMPARE(shown.size(), 2);
        // Expects two dialogs: first the details of where the connection was tried, then an error.
        QCOMPARE(shown.at(0).text, details.contains(QLatin1String("%1")) ? details.arg(params.path) : details);
        QCOMPARE(shown.at(1).kind, Dialogs::Kind::Error);
    }

private:
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<TDataModuleCustomer> m_book;
};

QTEST_MAIN(TestCustomer)
#include "test_customer.moc"
