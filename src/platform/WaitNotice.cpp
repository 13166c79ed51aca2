#include "platform/WaitNotice.h"

#include "platform/WindowBounds.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>
#include <QThread>
#include <QWindow>

namespace {

// The notice's own window: the line in a frame, over the window the user looks at, or in the
// middle of the screen when there is none.
std::unique_ptr<QWidget> noticeWindow(QWidget* near, const QString& text)
{
    auto notice = std::make_unique<QLabel>(text);
    notice->setObjectName(QStringLiteral("WaitNotice"));
    notice->setWindowFlags(Qt::SplashScreen);
    notice->setAttribute(Qt::WA_ShowWithoutActivating);
    notice->setMargin(24);
    notice->setFrameStyle(QFrame::Box);
    notice->adjustSize();
    QWidget* over = near && near->window()->isVisible() ? near->window() : QApplication::activeWindow();
    const QRect area = over && over->isVisible() ? over->frameGeometry() : primaryWorkArea();
    notice->move(area.center() - notice->rect().center());
    WaitNotice::showDrawn(*notice);
    return notice;
}

}

QStatusBar* WaitNotice::statusBarOf(QWidget* near)
{
    // A dialog is a window of its own: its owner's main window shows the line.
    for (QWidget* from : {near, QApplication::activeWindow()})
        for (QWidget* w = from; w; w = w->parentWidget())
            if (auto* main = qobject_cast<QMainWindow*>(w->window()))
                return main->statusBar();
    return nullptr;
}

void WaitNotice::showDrawn(QWidget& window)
{
    constexpr int MostMs = 2000;
    constexpr auto WindowSystemOnly = QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers
                                      | QEventLoop::X11ExcludeTimers;
    window.show();
    const QWindow* handle = window.windowHandle();
    QElapsedTimer waited;
    waited.start();
    while (handle && !handle->isExposed() && waited.elapsed() < MostMs) {
        QCoreApplication::processEvents(WindowSystemOnly);
        QThread::msleep(5);
    }
    window.repaint();
    QCoreApplication::processEvents(WindowSystemOnly);
}

WaitNotice::WaitNotice(QWidget* near, const QString& text)
    : m_shown(QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread()),
      m_text(text)
{
    // The windows are the main thread's: work on another thread shows nothing.
    if (!m_shown)
        return;
    ++s_showing;
    m_cursor.emplace();
    if (s_ownWindow > 0 && qobject_cast<QApplication*>(QCoreApplication::instance())) {
        m_window = noticeWindow(near, text);
        return;
    }
    m_status = statusBarOf(near);
    if (!m_status)
        return;
    m_previous = m_status->currentMessage();
    m_status->showMessage(text);
    m_status->repaint();
}

WaitNotice::~WaitNotice()
{
    if (!m_shown)
        return;
    --s_showing;
    m_window.reset();
    m_cursor.reset();   // the wait is over before the line says so
    if (m_status && m_status->currentMessage() == m_text) {
        if (m_previous.isEmpty())
            m_status->clearMessage();
        else
            m_status->showMessage(m_previous);
    }
}
