#pragma once
#include "TestSupport.h"
#include "TwoPlaces.h"

#include "data/SessionState.h"
#include "editor/TfrmEstimate.h"
#include "shell/TfrmMain.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <memory>

// The user's main window on each place of TwoPlaces, logged on as `user` (through the test's server
// with its password), for the two-user tests that open estimate windows.
class PlaceWindows {
public:
    void start(const TwoPlaces& places, const QString& user)
    {
        for (bool server : {false, true}) {
            auto& main = m_main[server ? 1 : 0];
            main = std::make_unique<TfrmMain>();
            SessionState& session = main->session();
            session.databasePath = places.params(server).path;
            session.sessionUser = user;
            if (server) {
                session.serverProtocol = SessionState::TcpIp;
                session.serverAddress = places.params(true).server;
                session.sessionPassword = places.params(true).password;
            }
            main->show();
        }
    }

    void stop()
    {
        for (bool server : {false, true})
            if (m_main[server ? 1 : 0]) {
                closeAll(server);
                m_main[server ? 1 : 0].reset();
            }
    }

    TfrmMain& main(bool server) { return *m_main[server ? 1 : 0]; }

    // The estimate's window, opened as the main window reopens estimates; null when none opened.
    TfrmEstimate* open(bool server, const QString& estimate)
    {
        TfrmMain& window = main(server);
        window.session().reopenList = QStringList{estimate};
        window.ReopenEstimates();
        QMdiSubWindow* sub = window.findEstimateWindow(estimate);
        if (!sub)
            return nullptr;
        (void)TestSupport::activate(&window);
        return qobject_cast<TfrmEstimate*>(sub->widget());
    }

    // Closes the place's estimate windows.
    void closeAll(bool server)
    {
        for (QMdiSubWindow* sub : main(server).mdiArea()->subWindowList())
            delete sub;
    }

private:
    std::unique_ptr<TfrmMain> m_main[2];
};
