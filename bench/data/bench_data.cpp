// Measures the data-access layer on a database it creates: the time to attach; fetching 100,000
// rows of ten NUMERIC(18,4) columns through Query beside the same fetch written directly on the
// client API, and their ratio; 1,000 single-row inserts, each in its own transaction.
// Run: bench_data [folder for the database]   (default: a temporary folder)
#include "data/Connection.h"
#include "data/Query.h"
#include "platform/FirebirdEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <ibase.h>

namespace {

constexpr int Rows = 100000;
constexpr int Columns = 10;
constexpr int Runs = 5;
constexpr int Attaches = 20;
constexpr int Inserts = 1000;

double msSince(const QElapsedTimer& timer)
{
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

QString columnList()
{
    QStringList names;
    for (int i = 1; i <= Columns; ++i)
        names << QStringLiteral("A%1").arg(i);
    return names.join(QStringLiteral(", "));
}

void createTable(Connection& db)
{
    QStringList columns;
    for (int i = 1; i <= Columns; ++i)
        columns << QStringLiteral("A%1 numeric(18,4)").arg(i);
    db.executeImmediate(QStringLiteral("create table T (ID integer not null primary key, %1)").arg(columns.join(", ")));
    db.executeImmediate(QStringLiteral("create table INS (ID integer not null primary key, NAME varchar(40), AMOUNT numeric(18,4))"));
    db.commit();
    QStringList values;
    for (int i = 1; i <= Columns; ++i)
        values << QStringLiteral("(:I * %1 + 1) / 10000.0000").arg(i);
    db.executeImmediate(QStringLiteral("execute block as declare I integer = 0; begin while (I < %1) do begin "
                                       "insert into T values (:I, %2); I = I + 1; end end")
                            .arg(Rows)
                            .arg(values.join(", ")));
    db.commit();
}

// The same fetch on the bare client API: prepare, execute, fetch every row, read every value.
qint64 fetchRaw(Connection& db, const QByteArray& sql)
{
    ISC_STATUS_ARRAY status;
    isc_stmt_handle stmt = 0;
    auto* da = static_cast<XSQLDA*>(std::calloc(1, XSQLDA_LENGTH(Columns)));
    da->version = SQLDA_VERSION1;
    da->sqln = Columns;
    ISC_INT64 values[Columns];
    short nulls[Columns];
    if (isc_dsql_allocate_statement(status, db.dbHandle(), &stmt)
        || isc_dsql_prepare(status, db.transactionHandle(), &stmt, 0, sql.constData(), 3, da)) {
        isc_print_status(status);
        std::exit(1);
    }
    for (int i = 0; i < Columns; ++i) {
        da->sqlvar[i].sqldata = reinterpret_cast<char*>(&values[i]);
        da->sqlvar[i].sqlind = &nulls[i];
    }
    if (isc_dsql_execute(status, db.transactionHandle(), &stmt, 1, nullptr)) {
        isc_print_status(status);
        std::exit(1);
    }
    qint64 sum = 0;
    while (isc_dsql_fetch(status, &stmt, 1, da) == 0)
        for (int i = 0; i < Columns; ++i)
            sum += nulls[i] < 0 ? 0 : values[i];
    isc_dsql_free_statement(status, &stmt, DSQL_drop);
    std::free(da);
    return sum;
}

// Through the layer: a query fetching all rows, every value read as Money through its field.
qint64 fetchQuery(Connection& db, const QString& sql)
{
    Query q(db, sql);
    q.open();
    qint64 sum = 0;
    for (q.first(); !q.eof(); q.next())
        for (int i = 0; i < Columns; ++i)
            sum += q.field(i).asMoney().raw();
    return sum;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    setupFirebirdEnvironment();
    QTemporaryDir temp;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temp.path();
    ConnectionParams params;
    params.path = QDir(folder).absoluteFilePath(QStringLiteral("bench_data.fdb"));
    params.user = QStringLiteral("SYSDBA");
    QFile::remove(params.path);

    try {
        Connection::createDatabase(params);
        Connection db(params);
        db.connect();
        createTable(db);

        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < Attaches; ++i) {
            Connection c(params);
            c.connect();
            c.disconnect();
        }
        const double attach = msSince(timer) / Attaches;

        const QString sql = QStringLiteral("select %1 from T").arg(columnList());
        double bestRaw = 1e18, bestQuery = 1e18;
        qint64 sumRaw = 0, sumQuery = 0;
        for (int run = 0; run < Runs; ++run) {
            timer.restart();
            sumRaw = fetchRaw(db, sql.toUtf8());
            bestRaw = std::min(bestRaw, msSince(timer));
            timer.restart();
            sumQuery = fetchQuery(db, sql);
            bestQuery = std::min(bestQuery, msSince(timer));
        }
        if (sumRaw != sumQuery) {
            std::fprintf(stderr, "The two fetches read different values (%lld, %lld)\n", static_cast<long long>(sumRaw),
                         static_cast<long long>(sumQuery));
            return 1;
        }
        db.commit();

        Query insert(db, QStringLiteral("insert into INS (ID, NAME, AMOUNT) values (:ID, :NAME, :AMOUNT)"));
        timer.restart();
        for (int i = 0; i < Inserts; ++i) {
            db.startTransaction();
            insert.param(QStringLiteral("ID")).setAsInteger(i);
            insert.param(QStringLiteral("NAME")).setAsString(QStringLiteral("Row %1").arg(i));
            insert.param(QStringLiteral("AMOUNT")).setAsMoney(Money::fromRaw(i * 12345));
            insert.execute();
            db.commit();
        }
        const double inserts = msSince(timer);

        std::printf("Data-access benchmark: embedded Firebird, forced writes on\n");
        std::printf("attach and detach (mean of %d): %.2f ms\n", Attaches, attach);
        std::printf("fetch %d rows x %d NUMERIC(18,4), best of %d:\n", Rows, Columns, Runs);
        std::printf("  client API: %8.1f ms\n", bestRaw);
        std::printf("  Query:      %8.1f ms\n", bestQuery);
        std::printf("  ratio:      %8.2f (goal <= 1.3)\n", bestQuery / bestRaw);
        std::printf("%d single-row inserts, one transaction each: %.0f ms (%.2f ms each)\n", Inserts, inserts,
                    inserts / Inserts);
        db.disconnect();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    QFile::remove(params.path);
    return 0;
}
