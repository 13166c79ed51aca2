#pragma once
// A fresh database, a session on it and the Database window shown offscreen, driven by real keys.
#include "RegisterFixture.h"
#include "masterdata/DatabasePage.h"
#include "masterdata/MultiLineTabs.h"
#include "masterdata/TfrmDatabase.h"
#include "platform/Dialogs.h"
#include "platform/OneLineBoxes.h"
#include "data/SessionState.h"
#include "TestSupport.h"

#include <QApplication>
#include <QObject>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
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
    return TestSupport::activate(&window);
}

// Ctrl+letter as the user types it, released in the widget that has the focus.
inline void ctrlKey(TfrmDatabase& window, char letter)
{
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &window;
    QTest::keyClick(target, Qt::Key(Qt::Key_A + (letter - 'A')), Qt::ControlModifier);
}

// Ctrl+letter from the page tabs, where no text box takes Ctrl+C or Ctrl+A for itself.
inline void pickPage(TfrmDatabase& window, char letter)
{
    window.PageTabs->setFocus();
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

// Gives the box the focus and types over what it holds (empty text: empties it).
inline void typeInto(QLineEdit* box, const QString& text)
{
    box->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), box);
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClicks(box, text);
}

// Chooses a list entry with the arrow keys, as a user does in a closed box.
inline void chooseByKeys(QComboBox* box, int entry)
{
    box->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), box);
    while (box->currentIndex() < entry)
        QTest::keyClick(box, Qt::Key_Down);
    while (box->currentIndex() > entry)
        QTest::keyClick(box, Qt::Key_Up);
}

inline void chooseByKeys(QComboBox* box, const QString& text)
{
    const int entry = box->findText(text);
    QVERIFY2(entry >= 0, qPrintable(text));
    chooseByKeys(box, entry);
}

// What every master-data test class shares: one fresh database for the whole program and, for
// every test, no scripted answers left and default settings; a window a test opened is closed after
// it. A test class derives from it and fills in only the data its tests need beyond that.
class MasterDataTest : public QObject {
    Q_OBJECT
protected:
    // The hooks are plain members, never slots: QTest would run a private slot as a test.
    // Once, on the new database: the rows and refusing triggers every test relies on.
    virtual void prepareDatabase() {}
    // Before every test: the rows the test starts from.
    virtual void prepareTest() {}

    QStringList rows(const QString& sql) { return readRows(m_db->params(), sql); }

    // The window on a session of `user`, shown and active; false when it never became active.
    bool showWindow(const QString& user = QStringLiteral("KELMDBA"), const QString& role = {})
    {
        m_window.reset();   // the window holds the session: it goes before the session changes
        m_session = sessionOn(*m_db, user, role);
        m_window = std::make_unique<TfrmDatabase>(m_session);
        return showActive(*m_window);
    }

    // The window shown on `page`, picked by Ctrl+`key` from the tab bar.
    void openOn(char key, TfrmDatabase::Page page, const QString& user = QStringLiteral("KELMDBA"),
                const QString& role = {})
    {
        QVERIFY(showWindow(user, role));
        pickPage(*m_window, key);
        QCOMPARE(m_window->activePage(), page);
    }

    std::unique_ptr<TestDatabase> m_db;
    SessionState m_session;
    std::unique_ptr<TfrmDatabase> m_window;

private slots:
    void initTestCase()
    {
        initTests();
        qApp->installEventFilter(new OneLineBoxes(qApp));   // as the programs install it
        m_db = std::make_unique<TestDatabase>();
        prepareDatabase();
    }

    void init()
    {
        Dialogs::clearScript();
        TestSupport::clearSettings();
        prepareTest();
    }

    void cleanup() { m_window.reset(); }
};

} // namespace MasterDataFixture
