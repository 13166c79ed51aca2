#pragma once
#include "FirebirdServer.h"
#include "PricingFixture.h"
#include "TestSupport.h"
#include "TotalsCheck.h"

#include "data/Connection.h"
#include "platform/FirebirdEnvironment.h"

#include <QTest>
#include <functional>
#include <memory>

// Where two users meet on one estimate in the two-user tests: the embedded engine (a workbench
// database) and a Firebird server of the test's own (a database of its own, reached by TCP), each with
// a connection of the test's own as KELMDBA.
class TwoPlaces {
public:
    // Sets up the engine and starts the server; an AppError says what failed.
    void start(const QString& numberPrefix)
    {
        setupFirebirdEnvironment(TestSupport::binDir());
        TestSupport::scriptDialogs();
        m_embedded = std::make_unique<Pricing::Workbench>(numberPrefix);
        m_server = std::make_unique<FirebirdServer>();
        const QString path = m_server->createDatabase();
        m_serverParams = m_server->params(path, QStringLiteral("KELMDBA"), m_server->kelmdbaPassword());
        m_serverConnection = std::make_unique<Connection>(m_serverParams);
        m_serverConnection->connect();
    }

    void stop()
    {
        m_serverConnection.reset();
        m_server.reset();
    }

    ConnectionParams params(bool server) const { return server ? m_serverParams : m_embedded->params(); }
    Connection& connection(bool server) { return server ? *m_serverConnection : m_embedded->connection(); }
    FirebirdServer& server() { return *m_server; }

    // A column "server" with a row for each place.
    static void rows()
    {
        QTest::addColumn<bool>("server");
        QTest::newRow("embedded") << false;
        QTest::newRow("server") << true;
    }

    // The rates of the tests' estimates: 40 an hour, 25 % on labour, 10 % on material.
    static Pricing::Settings settings()
    {
        Pricing::Settings s;
        s.labRate.fill(TotalsCheck::m("40"));
        s.labMarkup.fill(TotalsCheck::m("25"));
        s.matMarkup.fill(TotalsCheck::m("10"));
        return s;
    }

    // What a write raised, as the user reads it; empty when it went through.
    static QString refusalOf(const std::function<void()>& write)
    {
        try {
            write();
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        return {};
    }

private:
    std::unique_ptr<Pricing::Workbench> m_embedded;
    std::unique_ptr<FirebirdServer> m_server;
    ConnectionParams m_serverParams;
    std::unique_ptr<Connection> m_serverConnection;
};
