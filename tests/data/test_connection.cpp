#include "DbFixture.h"

#include "data/Connection.h"
#include "data/DbError.h"

#include <QCursor>
#include <QGuiApplication>
#include <QTcpServer>
#include <QTest>
#include <atomic>
#include <thread>

// Attaching through a server that accepts the connection and never answers: the wait is bounded,
// shown, and the failure names the server.
class TestConnection : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { initDataTests(); }

    void unansweringServerIsGivenUpNamingIt()
    {
        // Listening is enough: the system completes the connection, nobody ever answers on it.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        ConnectionParams params;
        params.server = QStringLiteral("127.0.0.1/%1").arg(silent.serverPort());
        params.protocol = ConnectionParams::Protocol::TcpIp;
        params.path = QStringLiteral("/srv/KELMEST.FDB");
        params.user = QStringLiteral("JSMITH");
        params.password = QStringLiteral("secret");

        // The attach blocks this thread; another one watches the cursor meanwhile.
        std::atomic<bool> attaching{true};
        std::atomic<bool> busyShown{false};
        std::thread watcher([&] {
            while (attaching) {
                const QCursor* c = QGuiApplication::overrideCursor();
                if (c && c->shape() == Qt::WaitCursor)
                    busyShown = true;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
        QString message;
        Connection connection(params);
        try {
            connection.connect();
        } catch (const DbError& e) {
            message = e.message();
        }
        attaching = false;
        watcher.join();

        QVERIFY(!connection.connected());
        QVERIFY2(message.startsWith(QStringLiteral("The database server %1 did not answer within %2 seconds.")
                                        .arg(params.server).arg(ConnectTimeoutSeconds)),
                 qPrintable(message));
        QVERIFY(busyShown);
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    }
};

QTEST_MAIN(TestConnection)
#include "test_connection.moc"
