#pragma once
// A fresh database, a session on it and the Database window shown offscreen, driven by real keys.
#include "RegisterFixture.h"
#include "masterdata/DatabasePage.h"
#include "masterdata/TfrmDatabase.h"
#include "platform/Dialogs.h"
#include "platform/Mail.h"
#include "data/SessionState.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <memory>

namespace MasterDataFixture {

using namespace RegisterFixture;

inline SessionState sessionOn(const TestDatabase& db, const QString& user = QStringLiteral("KELMDBA"),
                              const QString& role = {})
{
    SessionState s;
    s.databasePath = db.path();
    s.sessionUser = user;
    s.sessionRole = role;
    return s;
}

// Shows the window and waits until it is active, so that keys reach its focus widget.
inline bool showActive(TfrmDatabase& window)
{
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

// Ctrl+letter as the user types it, released in the widget that has the focus.
inline void ctrlKey(TfrmDatabase& window, char letter)
{
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &window;
    QTest::keyClick(target, Qt::Key(Qt::Key_A + (letter - 'A')), Qt::ControlModifier);
}

// Ctrl+letter from the tab bar, where no text box takes Ctrl+C or Ctrl+A for itself.
inline void pickPage(TfrmDatabase& window, char letter)
{
    window.PageControl1->tabBar()->setFocus();
    ctrlKey(window, letter);
}

// Alt+key as the user types it: pressed where the focus is, released where the focus is then (a
// label's Alt letter may have moved it on the press).
inline void altKey(TfrmDatabase& window, Qt::Key key)
{
    const auto focus = [&window]() -> QWidget* {
        return QApplication::focusWidget() ? QApplication::focusWidget() : &window;
    };
    QTest::keyPress(focus(), key, Qt::AltModifier);
    QTest::keyRelease(focus(), key, Qt::AltModifier);
}

// A recorder stands in for the desktop's mail client; returns the file that receives its arguments.
inline QString installMailRecorder(const QTemporaryDir& dir)
{
    const QString record = dir.filePath(QStringLiteral("args.txt"));
    const QString recorder = dir.filePath(QStringLiteral("mailer.sh"));
    QFile script(recorder);
    if (!script.open(QIODevice::WriteOnly))
        return {};
    script.write(QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do echo \"$a\" >> '%1'; done\n").arg(record).toUtf8());
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    setMailCommand(recorder);
    return record;
}

} // namespace MasterDataFixture
