// The client-library check against the real Firebird client and two stand-in libraries.
#include "dbminder/ClientLibrary.h"
#include "platform/Errors.h"

#include <QtTest>

namespace {
// Turns a load into a comparable value: an empty string when LoadClientLibrary returns, otherwise
// the AppError's message, so each test can check the exact wording.
QString loadFailure(ClientLibrary& library)
{
    try {
        library.LoadClientLibrary();
        return {};
    } catch (const AppError& e) {
        return e.message();
    }
}
}

class TestClientLibrary : public QObject {
    Q_OBJECT
private slots:
    void realClientLoadsWithVersionQuery();
    void secondNameTriedWhenFirstMissing();
    void neitherPresentNamesTheLastTried();
    void missingEntryPointNamed();
    void checkAtStartUpFindsTheInstalledClient();
};

// With no list of names the library picks the installed client; optional entry points are looked
// up by name, and one the library lacks yields a null result rather than an error.
void TestClientLibrary::realClientLoadsWithVersionQuery()
{
    ClientLibrary library;
    QCOMPARE(loadFailure(library), QString());
    QVERIFY(library.loaded());
    QCOMPARE(library.libraryName(), QStringLiteral("libfbclient.so.2"));   // the second name is never tried
    QCOMPARE(library.ClientApiLevel(), 7);
    QVERIFY(library.GetOptionalProc("isc_service_attach"));
    QVERIFY(!library.GetOptionalProc("no_such_entry_point"));
}

void TestClientLibrary::secondNameTriedWhenFirstMissing()
{
    ClientLibrary library({QStringLiteral("/nonexistent/libfbclient.so.2"), QStringLiteral(FAKE_FBCLIENT)});
    QCOMPARE(loadFailure(library), QString());
    QCOMPARE(library.libraryName(), QStringLiteral(FAKE_FBCLIENT));
    QCOMPARE(library.ClientApiLevel(), 5);   // older than the services API
}

void TestClientLibrary::neitherPresentNamesTheLastTried()
{
    ClientLibrary library({QStringLiteral("/nonexistent/libfbclient.so.2"), QStringLiteral("/nonexistent/libfbclient.so")});
    // When every name fails, the error names only the last path tried.
    QCOMPARE(loadFailure(library), QStringLiteral("Library /nonexistent/libfbclient.so not found"));
    QVERIFY(!library.loaded());
    QCOMPARE(library.ClientApiLevel(), 0);
}

void TestClientLibrary::missingEntryPointNamed()
{
    ClientLibrary library({QStringLiteral(FAKE_FBCLIENT_WITHOUT_FREE)});
    // The library file itself opens, but one missing required entry point makes the whole load
    // fail.
    QCOMPARE(loadFailure(library), QStringLiteral("Unable to locate symbol \"isc_free\""));
    QVERIFY(!library.loaded());
}

void TestClientLibrary::checkAtStartUpFindsTheInstalledClient()
{
    // Called twice so the second call runs against an already loaded library and must not fail.
    CheckClientLibrary();
    CheckClientLibrary();   // a second check finds it loaded
}

QTEST_GUILESS_MAIN(TestClientLibrary)
#include "test_client_library.moc"
