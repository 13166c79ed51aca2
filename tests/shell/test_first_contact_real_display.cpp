// The start against a database server that is slow to answer, on a real X display: while the
// program waits for the server, the notice that says so is on the screen with its text, and no
// window of the program stands blank.
#include "DelayingProxy.h"
#include "FirebirdServer.h"
#include "LogonTestSupport.h"
#include "RealDisplay.h"
#include "TestSupport.h"

#include "data/SessionState.h"
#include "platform/Dialogs.h"
#include "platform/ErrorHandling.h"
#include "platform/Errors.h"
#include "platform/Settings.h"
#include "shell/TKelmFbUsers.h"
#include "shell/TfrmLog.h"
#include "shell/TfrmMain.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMutex>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

// A server on loopback that takes one connection and answers nothing until told to hang up.
class SilentServer {
public:
    SilentServer()
    {
        m_listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (bind(m_listener, reinterpret_cast<sockaddr*>(&address), length) == 0 && listen(m_listener, 1) == 0
            && getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            m_port = ntohs(address.sin_port);
    }
    ~SilentServer()
    {
        hangUp();
        close(m_listener);
    }
    int port() const { return m_port; }
    // Blocks until a client has connected.
    void takeConnection() { m_connection = accept(m_listener, nullptr, nullptr); }
    void hangUp()
    {
        if (m_connection >= 0)
            close(m_connection);
        m_connection = -1;
    }

private:
    int m_listener = -1;
    int m_connection = -1;
    int m_port = 0;
};

// How much of a window, as the X server shows it, is light (a window's background) and how much dark
// (its text), its border left out, and whether it is on the screen at all; read through a
// connection of its own to the display, so from any thread.
struct Shades {
    double light = 0, dark = 0;
    bool read = false;
    bool onScreen = false;
    // Drawn, not blank: mostly background, and some text on it.
    bool drawn() const { return read && light > 0.5 && dark > 0.003; }
};

Shades shadesOf(xcb_window_t window)
{
    Shades shades;
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return shades;
    }
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr);
    shades.onScreen = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    free(attributes);
    xcb_get_geometry_reply_t* geometry =
        shades.onScreen ? xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr) : nullptr;
    if (geometry) {
        constexpr int Border = 6;
        const int width = geometry->width - 2 * Border, height = geometry->height - 2 * Border;
        xcb_get_image_reply_t* image = width > 0 && height > 0
                                           ? xcb_get_image_reply(connection,
                                                                 xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window,
                                                                               Border, Border, width, height, ~0u),
                                                                 nullptr)
                                           : nullptr;
        if (image && xcb_get_image_data_length(image) >= width * height * 4) {
            const uint8_t* pixel = xcb_get_image_data(image);
            int light = 0, dark = 0;
            for (int i = 0; i < width * height; ++i, pixel += 4) {
                const int sum = pixel[0] + pixel[1] + pixel[2];
                light += sum > 3 * 180;
                dark += sum < 3 * 100;
            }
            shades.light = double(light) / (width * height);
            shades.dark = double(dark) / (width * height);
            shades.read = true;
        }
        free(image);
        free(geometry);
    }
    xcb_disconnect(connection);
    return shades;
}

// The window ids of the program's windows as they are shown, by object name; read from any thread.
class WindowWatcher : public QObject {
public:
    WindowWatcher() { qApp->installEventFilter(this); }
    ~WindowWatcher() override { qApp->removeEventFilter(this); }
    QList<QPair<QString, xcb_window_t>> windows()
    {
        const QMutexLocker locker(&m_mutex);
        return m_windows;
    }
    xcb_window_t window(const QString& name)
    {
        for (const auto& [shown, id] : windows())
            if (shown == name)
                return id;
        return 0;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow()) {
            const auto id = static_cast<xcb_window_t>(static_cast<QWidget*>(watched)->winId());
            const QMutexLocker locker(&m_mutex);
            m_windows.append({watched->objectName(), id});
        }
        return false;
    }

private:
    QMutex m_mutex;
    QList<QPair<QString, xcb_window_t>> m_windows;
};

// What the screen showed while the program waited for one connection to the server.
struct Look {
    bool noticeDrawn = false;
    QStringList blank;   // the program's windows on the screen but not drawn
};

// Looks at the screen until it shows the wait notice drawn and every other window of the program
// drawn, or until a few seconds have gone (well within the client's connect timeout); returns what
// it saw last.
Look lookWhileWaiting(WindowWatcher& watcher)
{
    Look look;
    for (int tries = 0; tries < 60; ++tries) {
        look = {};
        for (const auto& [name, id] : watcher.windows()) {
            const Shades shades = shadesOf(id);
            if (name == QLatin1String("WaitNotice"))
                look.noticeDrawn |= shades.drawn();
            else if (shades.onScreen && !shades.drawn())
                look.blank << name;
        }
        if (look.noticeDrawn && look.blank.isEmpty())
            return look;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return look;
}

} // namespace

class TestFirstContactRealDisplay : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { TestSupport::scriptDialogs(); }
    void cleanup() { LogonTestSupport::resetTermination(); }   // the silent server ends the start

    void theNoticeIsDrawnWhileTheServerKeepsTheStartWaiting()
    {
        TestSupport::clearSettings();
        SilentServer server;
        QVERIFY(server.port() > 0);
        Settings settings;
        settings.writeString(QStringLiteral("fbServer"), QStringLiteral("Address"),
                             QStringLiteral("127.0.0.1/%1").arg(server.port()));
        settings.writeString(QStringLiteral("fbServer"), QStringLiteral("Protocol"), QStringLiteral("cpTCP_IP"));
        settings.writeString(QStringLiteral("Database"), QStringLiteral("KelmEst"), QStringLiteral("/srv/KELMEST.FDB"));

        WindowWatcher watcher;
        Shades shown;
        xcb_window_t notice = 0;
        std::thread screen([&] {
            // The program is waiting for the server from the moment it has connected.
            server.takeConnection();
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            notice = watcher.window(QStringLiteral("WaitNotice"));
            if (notice)
                shown = shadesOf(notice);
            server.hangUp();   // the start goes on at once instead of after the connect timeout
        });
        TfrmMain main;
        runGuarded([&] { main.FormCreate({}); });
        screen.join();

        QVERIFY2(notice != 0, "no notice was shown");
        QVERIFY(shown.read);
        QVERIFY2(shown.drawn(), qPrintable(QStringLiteral("the notice is blank on the screen: %1 light, %2 dark")
                                               .arg(shown.light).arg(shown.dark)));
    }

    // A server slow to take each connection (a proxy in front of the test's own server holds every
    // one): for each connection of the start, the users of the server, the attached users, the
    // logon dialog's own and the schema check after Logon, the notice is on the screen, drawn, and
    // no window of the program stands blank meanwhile (the logon dialog above all).
    void everyConnectionOfTheStartShowsTheWait()
    {
        TestSupport::clearSettings();
        QString database;
        SessionState direct;
        std::unique_ptr<FirebirdServer> server;
        try {
            server = LogonTestSupport::startServer(database, direct);
        } catch (const AppError& e) {
            QFAIL(qPrintable(e.message()));
        }
        server->createUser(database, QStringLiteral("ALICE"), QStringLiteral("alice-pw"));
        server->grantRole(database, QStringLiteral("SUPERVISOR"), QStringLiteral("ALICE"));

        WindowWatcher watcher;
        QMutex lookMutex;
        QMap<int, Look> looks;
        DelayingProxy proxy(server->port(), [&](int connection) {
            const Look look = lookWhileWaiting(watcher);
            const QMutexLocker locker(&lookMutex);
            looks[connection] = look;
        });
        QVERIFY(proxy.port() > 0);
        Settings settings;
        settings.writeString(QStringLiteral("fbServer"), QStringLiteral("Address"), QStringLiteral("127.0.0.1/%1").arg(proxy.port()));
        settings.writeString(QStringLiteral("fbServer"), QStringLiteral("Protocol"), QStringLiteral("cpTCP_IP"));
        settings.writeString(QStringLiteral("Database"), QStringLiteral("KelmEst"), database);

        // The user logs on once the dialog has listed who is attached.
        QTimer user;
        QObject::connect(&user, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<TfrmLog*>(w);
                if (!dialog || !dialog->isVisible() || dialog->KelmFbUsers->Users.isEmpty())
                    continue;
                user.stop();
                dialog->edUser->setText(QStringLiteral("ALICE"));
                dialog->edPassword->setText(QStringLiteral("alice-pw"));
                dialog->edRole->setCurrentText(QStringLiteral("SUPERVISOR"));
                dialog->ActionLogon->trigger();
            }
        });
        user.start(20);
        TfrmMain main;
        runGuarded([&] { main.FormCreate({}); });
        QVERIFY2(Dialogs::shownTexts().isEmpty(), qPrintable(Dialogs::shownTexts().join(QStringLiteral(" | "))));
        QCOMPARE(main.session().sessionUser, QStringLiteral("ALICE"));

        // Users twice (start-up, the dialog), attached users twice (the count, the dialog's list),
        // the schema check.
        QCOMPARE(proxy.connections(), 5);
        const QMutexLocker locker(&lookMutex);
        QStringList faults;
        for (auto it = looks.cbegin(); it != looks.cend(); ++it) {
            if (!it->noticeDrawn)
                faults << QStringLiteral("connection %1: no notice drawn").arg(it.key());
            if (!it->blank.isEmpty())
                faults << QStringLiteral("connection %1: blank on the screen: %2").arg(it.key()).arg(it->blank.join(u' '));
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
    }
};

BRENVO_REAL_DISPLAY_MAIN(TestFirstContactRealDisplay)
#include "test_first_contact_real_display.moc"
