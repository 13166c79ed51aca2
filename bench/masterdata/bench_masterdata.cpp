// Measures the global parts update on a catalogue of 110,000 parts (one manufacturer with 10,000,
// one with 100,000) in a database it creates, forced writes on: a +1 % price change of each
// manufacturer's parts through TDataModulePartMaint::UpdateParts with its commit, and the same SQL
// and parameters on the bare client API with its commit, the runs interleaved, medians of 5.
// Every run is checked: the rows changed are exactly the chosen manufacturer's, the other's NET2
// sum is unchanged, and no part's FAVORITE, MATTYPE or LABTYPE moved; a failed check exits 1.
// Run: bench_masterdata [folder for the database]   (default: a temporary folder)
#include "data/Connection.h"
#include "data/Query.h"
#include "masterdata/GlobalUpdateStatements.h"
#include "masterdata/TDataModulePartMaint.h"
#include "platform/Dialogs.h"
#include "platform/FirebirdEnvironment.h"
#include "schema/DatabaseCreator.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <ibase.h>
#include <vector>

namespace {

constexpr int Runs = 5;
struct Maker {
    int code;
    int parts;
    const char* label;
};
constexpr Maker Small{100, 10000, "10,000"};
constexpr Maker Large{200, 100000, "100,000"};

double msSince(const QElapsedTimer& timer)
{
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

[[noreturn]] void fail(const QString& message)
{
    std::fprintf(stderr, "check failed: %s\n", qPrintable(message));
    std::exit(1);
}

void check(const ISC_STATUS* status)
{
    if (status[0] == 1 && status[1]) {
        isc_print_status(status);
        std::exit(1);
    }
}

// Parts of both manufacturers with varied prices; every third a favourite; types 3 and 4.
void fillCatalogue(Connection& db)
{
    for (const Maker& m : {Small, Large}) {
        db.executeImmediate(QStringLiteral("INSERT INTO MAN (CODE, DESCRIPTION) VALUES (%1, 'Maker %1')").arg(m.code));
        db.executeImmediate(QStringLiteral(
            "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < %2) DO BEGIN "
            "INSERT INTO PART (UN, MANUFACTURER, CATALOGUE, DESCRIPTION, NET1, NET2, MATTYPE, LABTYPE, FAVORITE) "
            "VALUES ('M%1-' || :I, %1, 'C' || :I, 'Part ' || :I, (MOD(:I, 997) + 1) * 1.2345, "
            "(MOD(:I, 991) + 1) * 0.3333, 3, 4, IIF(MOD(:I, 3) = 0, 1, 0)); I = I + 1; END END")
                                .arg(m.code)
                                .arg(m.parts));
        db.commit();
    }
}

// What must not move, per manufacturer: the NET2 sum (of the one not updated), the favourites and
// the types.
struct Fingerprint {
    QString net2;
    qint64 favorites = 0, matType = 0, labType = 0;
};

Fingerprint fingerprint(Connection& db, int code)
{
    Query q(db, QStringLiteral("SELECT SUM(NET2), SUM(FAVORITE), SUM(IIF(MATTYPE = 3, 1, 0)), SUM(IIF(LABTYPE = 4, 1, 0)) "
                               "FROM PART WHERE MANUFACTURER = :CODE"));
    q.param(QStringLiteral("CODE")).setAsInteger(code);
    q.open();
    Fingerprint f{q.field(0).asString(), q.field(1).asInteger(), q.field(2).asInteger(), q.field(3).asInteger()};
    q.close();
    db.commit();
    return f;
}

// The same statement on the client API: prepared, every input bound by its described type,
// executed and committed; answers the rows it updated.
qint64 runRaw(Connection& db, const GlobalUpdateStatement& statement)
{
    const ParsedSql parsed = ParsedSql::parse(statement.sql);
    const QByteArray sql = parsed.sql.toUtf8();
    ISC_STATUS_ARRAY status;
    isc_stmt_handle stmt = 0;
    isc_dsql_allocate_statement(status, db.dbHandle(), &stmt);
    check(status);
    isc_dsql_prepare(status, db.transactionHandle(), &stmt, 0, sql.constData(), 3, nullptr);
    check(status);
    const int n = int(parsed.positions.size());
    std::vector<char> daMemory(XSQLDA_LENGTH(n));
    auto* in = reinterpret_cast<XSQLDA*>(daMemory.data());
    in->version = SQLDA_VERSION1;
    in->sqln = short(n);
    isc_dsql_describe_bind(status, &stmt, 1, in);
    check(status);
    std::vector<ISC_INT64> numbers(n);
    std::vector<ISC_TIMESTAMP> stamps(n);
    std::vector<ISC_DATE> dates(n);
    std::vector<QByteArray> texts(n);
    std::vector<short> nulls(n, 0);
    for (int i = 0; i < n; ++i) {
        XSQLVAR& v = in->sqlvar[i];
        const QVariant value = statement.params.value(parsed.positions[i]);
        v.sqlind = &nulls[i];
        const QDateTime stamp = value.toDateTime();
        std::tm tm{};
        tm.tm_year = stamp.date().year() - 1900;
        tm.tm_mon = stamp.date().month() - 1;
        tm.tm_mday = stamp.date().day();
        tm.tm_hour = stamp.time().hour();
        tm.tm_min = stamp.time().minute();
        tm.tm_sec = stamp.time().second();
        switch (v.sqltype & ~1) {
        case SQL_TEXT:
        case SQL_VARYING:
            texts[i] = value.toString().toUtf8();
            v.sqltype = SQL_TEXT | (v.sqltype & 1);
            v.sqllen = short(texts[i].size());
            v.sqldata = texts[i].data();
            break;
        case SQL_TYPE_DATE:
            isc_encode_sql_date(&tm, &dates[i]);
            v.sqldata = reinterpret_cast<char*>(&dates[i]);
            break;
        case SQL_TIMESTAMP:
            isc_encode_timestamp(&tm, &stamps[i]);
            v.sqldata = reinterpret_cast<char*>(&stamps[i]);
            break;
        default:
            // Numbers: as a scaled 64-bit integer of the described scale.
            numbers[i] = value.canConvert<Money>() && value.metaType() == QMetaType::fromType<Money>()
                             ? value.value<Money>().toScaled(v.sqlscale)
                             : Money::fromInt(value.toLongLong()).toScaled(v.sqlscale);
            v.sqltype = SQL_INT64 | (v.sqltype & 1);
            v.sqllen = sizeof(ISC_INT64);
            v.sqldata = reinterpret_cast<char*>(&numbers[i]);
            break;
        }
    }
    isc_dsql_execute(status, db.transactionHandle(), &stmt, 1, in);
    check(status);
    const char items[] = {isc_info_sql_records};
    char info[64];
    isc_dsql_sql_info(status, &stmt, sizeof(items), items, sizeof(info), info);
    check(status);
    qint64 updated = -1;
    if (info[0] == isc_info_sql_records) {
        const char* p = info + 3;
        while (*p != isc_info_end) {
            const char item = *p++;
            const short length = short(isc_vax_integer(p, 2));
            p += 2;
            if (item == isc_info_req_update_count)
                updated = isc_vax_integer(p, length);
            p += length;
        }
    }
    isc_dsql_free_statement(status, &stmt, DSQL_drop);
    db.commit();
    return updated;
}

// One +1 % update of a manufacturer's parts, timed, with its checks.
template <class Update>
double timedUpdate(Connection& reader, const Maker& chosen, const Maker& other, const char* path, Update update)
{
    const Fingerprint otherBefore = fingerprint(reader, other.code);
    const Fingerprint chosenBefore = fingerprint(reader, chosen.code);
    QElapsedTimer timer;
    timer.start();
    const qint64 rows = update();
    const double ms = msSince(timer);
    if (rows != chosen.parts)
        fail(QStringLiteral("%1 changed %2 rows of manufacturer %3, not %4").arg(QLatin1String(path)).arg(rows).arg(chosen.code).arg(chosen.parts));
    const Fingerprint otherAfter = fingerprint(reader, other.code);
    const Fingerprint chosenAfter = fingerprint(reader, chosen.code);
    if (otherAfter.net2 != otherBefore.net2)
        fail(QStringLiteral("%1 changed the NET2 sum of manufacturer %2").arg(QLatin1String(path)).arg(other.code));
    if (chosenAfter.net2 == chosenBefore.net2)
        fail(QStringLiteral("%1 left the prices of manufacturer %2").arg(QLatin1String(path)).arg(chosen.code));
    for (const auto& [before, after] : {std::pair{chosenBefore, chosenAfter}, std::pair{otherBefore, otherAfter}}) {
        if (before.favorites != after.favorites || before.matType != after.matType || before.labType != after.labType)
            fail(QStringLiteral("%1 changed FAVORITE, MATTYPE or LABTYPE").arg(QLatin1String(path)));
    }
    return ms;
}

}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    setupFirebirdEnvironment();
    Dialogs::setScripted(true);
    QTemporaryDir temp;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temp.path();
    const QString path = QDir(folder).absoluteFilePath(QStringLiteral("bench_masterdata.fdb"));
    QFile::remove(path);

    try {
        DatabaseCreator::Options options;
        options.target = DatabaseCreator::ownerTarget(path);
        DatabaseCreator::create(options);
        const ConnectionParams params = options.target;
        Connection reader(params);
        reader.connect();
        fillCatalogue(reader);

        TDataModulePartMaint module(params);
        Connection raw(params);
        raw.connect();
        if (!module.dbData.connected())
            fail(QStringLiteral("the module could not connect"));

        std::vector<double> moduleMs[2], rawMs[2];
        for (int run = 0; run < Runs; ++run) {
            for (int which = 0; which < 2; ++which) {
                const Maker& chosen = which == 0 ? Small : Large;
                const Maker& other = which == 0 ? Large : Small;
                TGlobalUpdateParams p;
                p.ManCode = chosen.code;
                p.PriceChange = Money(1);
                moduleMs[which].push_back(timedUpdate(reader, chosen, other, "UpdateParts", [&] {
                    module.dbData.startUnlessActive();
                    const qint64 rows = module.UpdateParts(p);
                    module.dbData.commit();
                    return rows;
                }));
                const GlobalUpdateStatement statement =
                    GlobalUpdateStatements::part(p, params.user, QDateTime::currentDateTime());
                rawMs[which].push_back(
                    timedUpdate(reader, chosen, other, "client API", [&] { return runRaw(raw, statement); }));
            }
        }

        std::printf("Global parts update benchmark: embedded Firebird, forced writes on, 110,000 parts\n");
        std::printf("+1 %% price change of one manufacturer's parts with its commit, medians of %d (runs interleaved):\n", Runs);
        for (int which = 0; which < 2; ++which) {
            const Maker& m = which == 0 ? Small : Large;
            std::printf("  %7s parts: UpdateParts %9.1f ms, client API %9.1f ms\n", m.label, median(moduleMs[which]),
                        median(rawMs[which]));
        }
        std::printf("only the chosen manufacturer's parts changed, FAVORITE and types kept: yes\n");
        std::printf("ratio 100,000 / 10,000: %.2f (goal <= 11)\n", median(moduleMs[1]) / median(moduleMs[0]));
        std::printf("ratio to the client API: %.2f (goal <= 1.2)\n", median(moduleMs[1]) / median(rawMs[1]));
        raw.disconnect();
        reader.disconnect();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    QFile::remove(path);
    return 0;
}
