// The start against a database server that takes the connection and never answers, on a real X
// display: the notice that says so is on the screen with its text while the program waits for the
// server, not a blank window.
#include "RealDisplay.h"
#include "TestSupport.h"

#include "platform/ErrorHandling.h"
#include "platform/Settings.h"
#include "shell/TfrmMain.h"

#include <QApplication>
#include <QMutex>
#include <QTest>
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

// How much of a window, as the X server shows it, is light (the notice's background) and how much
// dark (its text), its border left out; read through a connection of its own to the display.
struct Shades {
    double light = 0, dark = 0;
    bool read = false;
};

Shades shadesOf(xcb_window_t window)
{
    Shades shades;
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return shades;
    }
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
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

// The window id of the notice, taken when it is shown.
class NoticeWatcher : public QObject {
public:
    NoticeWatcher() { qApp->installEventFilter(this); }
    ~NoticeWatcher() override { qApp->removeEventFilter(this); }
    xcb_window_t window()
    {
        const QMutexLocker locker(&m_mutex);
        return m_window;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->objectName() == QLatin1String("FirstContact")) {
            const QMutexLocker locker(&m_mutex);
            m_window = static_cast<xcb_window_t>(static_cast<QWidget*>(watched)->winId());
        }
        return false;
    }

private:
    QMutex m_mutex;
    xcb_window_t m_window = 0;
};

} // namespace

class TestFirstContactRealDisplay : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { TestSupport::scriptDialogs(); }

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

        NoticeWatcher watcher;
        Shades shown;
        xcb_window_t notice = 0;
        std::thread screen([&] {
            // The program is waiting for the server from the moment it has connected.
            server.takeConnection();
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            notice = watcher.window();
            if (notice)
                shown = shadesOf(notice);
            server.hangUp();   // the start goes on at once instead of after the connect timeout
        });
        TfrmMain main;
        runGuarded([&] { main.FormCreate({}); });
        screen.join();

        QVERIFY2(notice != 0, "no notice was shown");
        QVERIFY(shown.read);
        QVERIFY2(shown.light > 0.5 && shown.dark > 0.003,
                 qPrintable(QStringLiteral("the notice is blank on the screen: %1 light, %2 dark")
                                .arg(shown.light).arg(shown.dark)));
    }
};

BRENVO_REAL_DISPLAY_MAIN(TestFirstContactRealDisplay)
#include "test_first_contact_real_display.moc"
