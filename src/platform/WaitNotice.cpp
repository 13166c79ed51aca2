#include "platform/WaitNotice.h"

#include <QApplication>
#include <QMainWindow>
#include <QStatusBar>
#include <QThread>

QStatusBar* WaitNotice::statusBarOf(QWidget* near)
{
    // A dialog is a window of its own: its owner's main window shows the line.
    for (QWidget* from : {near, QApplication::activeWindow()})
        for (QWidget* w = from; w; w = w->parentWidget())
            if (auto* main = qobject_cast<QMainWindow*>(w->window()))
                return main->statusBar();
    return nullptr;
}

WaitNotice::WaitNotice(QWidget* near, const QString& text)
    : m_shown(QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread()),
      m_text(text)
{
    // The windows are the main thread's: work on another thread shows nothing.
    if (!m_shown)
        return;
    ++s_showing;
    m_status = statusBarOf(near);
    m_cursor.emplace();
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
    m_cursor.reset();   // the wait is over before the line says so
    if (m_status && m_status->currentMessage() == m_text) {
        if (m_previous.isEmpty())
            m_status->clearMessage();
        else
            m_status->showMessage(m_previous);
    }
}
