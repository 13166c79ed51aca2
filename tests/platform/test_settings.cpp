#include "TestSupport.h"

#include "platform/AdminCredentials.h"
#include "platform/Dialogs.h"
#include "platform/Settings.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestSettings : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        TestSupport::scriptDialogs();
        TestSupport::clearSettings();
        QFile::remove(AdminCredentials::filePath());
    }

    void valuesAndDefaults()
    {
        Settings s;
        QCOMPARE(s.readString("fbServer", "Protocol", "cpLocal"), QString("cpLocal"));
        s.writeString("fbServer", "Protocol", "cpTCP_IP");
        QCOMPARE(Settings().readString("fbServer", "Protocol", "cpLocal"), QString("cpTCP_IP"));
        QVERIFY(s.valueExists("FBSERVER", "protocol"));    // names compare without letter case
        s.writeString("Database", "KelmEst", "/data/a=b [x]\\y\nz");
        QCOMPARE(s.readString("Database", "KelmEst"), QString("/data/a=b [x]\\y\nz"));
        QCOMPARE(s.readInteger("FormSize", "frmMainTop", 999), 999);
        s.writeString("FormSize", "frmMainTop", "abc");
        QCOMPARE(s.readInteger("FormSize", "frmMainTop", 999), 999);
        s.writeBool("Default", "AutoSearch", false);
        QCOMPARE(s.readString("Default", "AutoSearch"), QString("False"));
        s.writeString("Default", "AutoSearch", "true");     // only exactly "True" counts
        QVERIFY(!s.readBool("Default", "AutoSearch", true));
        s.eraseSection("Database");
        QVERIFY(!s.sectionExists("Database"));
        QVERIFY(s.sectionExists("fbServer"));
    }

    void valueNamesInStoredOrder()
    {
        // An administrator writes the roles by hand; later writes by the program keep their order.
        QFile f(Settings::filePath());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[Logon Roles]\nZULU = 1\nALPHA=2\nMIKE=3\n\n[FormSize]\nfrmMainTop=5\n");
        f.close();
        Settings s;
        s.writeString("FormSize", "frmMainLeft", "7");
        s.writeString("Logon Roles", "BRAVO", "4");
        QCOMPARE(s.valueNames("Logon Roles"), (QStringList{"ZULU", "ALPHA", "MIKE", "BRAVO"}));
        QCOMPARE(s.readString("Logon Roles", "ZULU"), QString("1"));   // blanks around "=" are not kept
        QCOMPARE(s.sectionNames(), (QStringList{"Logon Roles", "FormSize"}));
    }

    // Value names that look like the file's own syntax come back as they were written.
    void namesThatLookLikeSyntax_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("comment") << ";ROLE";
        QTest::newRow("hash") << "#2";
        QTest::newRow("section") << "[X]";
        QTest::newRow("equals") << "A=B";
        QTest::newRow("backslash") << "A\\B";
        QTest::newRow("line break") << "A\nB";
    }
    void namesThatLookLikeSyntax()
    {
        QFETCH(QString, name);
        Settings s;
        s.writeString("Logon Roles", "FIRST", "");
        s.writeString("Logon Roles", name, "v");
        QCOMPARE(s.valueNames("Logon Roles"), (QStringList{"FIRST", name}));
        QCOMPARE(s.readString("Logon Roles", name), QString("v"));
    }

    // A settings file that cannot be written is reported, once, not passed over in silence.
    void writeFailureIsReportedOnce()
    {
        QTemporaryDir dir;
        QFile blocker(dir.filePath("notAFolder"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        Settings s(dir.filePath("notAFolder/Brenvale.ini"));
        s.writeString("FormSize", "frmMainTop", "1");
        s.writeString("FormSize", "frmMainLeft", "2");
        QCOMPARE(Dialogs::shownTexts().size(), 1);
        QVERIFY(Dialogs::shownTexts().constFirst().startsWith("Unable to save settings to " + s.path() + "\r"));
        QCOMPARE(Dialogs::shown().constFirst().kind, Dialogs::Kind::Error);
    }

    void adminCredentialsAreScrambledAndPrivate()
    {
        QCOMPARE(AdminCredentials::password("KELMDBA"), QString());
        AdminCredentials::setPassword("KELMDBA", "s3cret");
        QCOMPARE(AdminCredentials::password("kelmdba"), QString("s3cret"));
        QFile f(AdminCredentials::filePath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray text = f.readAll();
        QVERIFY(!text.contains("s3cret"));
        QVERIFY(text.contains(".Yep.01."));
        QCOMPARE(f.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                 QFile::Permissions());
    }
};

QTEST_GUILESS_MAIN(TestSettings)
#include "test_settings.moc"
