/*
 * Builds the queries for the master-data reports on the single connection dbData, connects it when
 * constructed, disconnects it when destroyed, and hands each query's data set to a report under
 * its template name. The manufacturer-range query is put together in code from a fixed column list
 * and ten supplier joins. Every other query is a fixed text set in the constructor's initializer
 * list.
 */
#include "reporting/TDataModuleRptDb.h"

#include "platform/ErrorHandling.h"
#include "report/Report.h"

namespace {

// Each range with its manufacturer and the names of its default supplier and suppliers 1 to 10;
// a range lacking one of them is not reported.
QString manJoinSql()
{
    QStringList columns{"MANSUB.CODE", "MANSUB.SUBCODE", "MANSUB.DESCRIPTION", "MANSUB.PDISC"};
    // The ten per-supplier discount columns follow the four range columns, so DISC1 to DISC10 come
    // out in order.
    for (int i = 1; i <= 10; ++i)
        columns << QStringLiteral("MANSUB.DISC%1").arg(i);
    columns << "MAN.CODE AS MAN_CODE" << "MAN.DESCRIPTION AS MAN_DESCRIPTION" << "SD.NAME AS SUPDEFAULT";
    QString joins = QStringLiteral("INNER JOIN MAN ON MAN.CODE = MANSUB.CODE\n"
                                   "INNER JOIN SUPPLIER SD ON SD.ID = MANSUB.SUPDEFAULTID\n");
    for (int i = 1; i <= 10; ++i) {
        // Each supplier slot gets its own SUPPLIER alias. For i = 3 this adds "S3.NAME AS SUP3" to
        // the columns and "INNER JOIN SUPPLIER S3 ON S3.ID = MANSUB.SUP3ID" to the joins.
        columns << QStringLiteral("S%1.NAME AS SUP%1").arg(i);
        joins += QStringLiteral("INNER JOIN SUPPLIER S%1 ON S%1.ID = MANSUB.SUP%1ID\n").arg(i);
    }
    // Every join line ends in a newline, so "%2ORDER BY" still puts ORDER BY on a line of its own.
    return QStringLiteral("SELECT %1\nFROM MANSUB\n%2ORDER BY MAN.DESCRIPTION, MANSUB.DESCRIPTION")
        .arg(columns.join(QStringLiteral(", ")), joins);
}

} // namespace

TDataModuleRptDb::TDataModuleRptDb(const ConnectionParams& params, QObject* parent)
    : QObject(parent),
      qryManJoinDetail(dbData, manJoinSql()),
      qrySupplierDetail(dbData, QStringLiteral("SELECT * FROM SUPPLIER ORDER BY NAME")),
      qryAssJoinDetail(dbData, QStringLiteral("SELECT A.ASSID, A.QTY, A.FIT, A.COM, A.MAINT, A.AVAILABLE, A.UN,\n"
                                              "P.DESCRIPTION, P.UN AS PART_UN, ASS.ID, ASS.NAME\n"
                                              "FROM ASSDETAIL A\n"
                                              "INNER JOIN PART P ON P.UN = A.UN\n"
                                              "INNER JOIN ASS ON A.ASSID = ASS.ID\n"
                                              "ORDER BY ASS.NAME, A.UN")),
      qryAltJoinDetail(dbData, QStringLiteral("SELECT D.ALTID, D.MANCODE, D.UN, D.MANGROUP, M.DESCRIPTION AS MAN_DESCRIPTION,\n"
                                              "P.CATALOGUE, P.DESCRIPTION, ALT.ID, ALT.DESCRIPTION AS ALT_DESCRIPTION\n"
                                              "FROM ALTDETAIL D\n"
                                              "INNER JOIN MAN M ON M.CODE = D.MANCODE\n"
                                              "INNER JOIN PART P ON P.UN = D.UN\n"
                                              "INNER JOIN ALT ON ALT.ID = D.ALTID\n"
                                              "ORDER BY ALT.DESCRIPTION, M.DESCRIPTION, P.CATALOGUE")),
      qryPart(dbData, QStringLiteral("SELECT * FROM PART ORDER BY MANUFACTURER, CATALOGUE")),
      qryluCustomer(dbData, QStringLiteral("SELECT * FROM CUSTOMER ORDER BY NAME")),
      qryluSite(dbData, QStringLiteral("SELECT * FROM SITE ORDER BY NAME"))
{
    setObjectName(QStringLiteral("DataModuleRptDb"));
    // The isolation is set before connectDataModule connects, so that all seven lists read the
    // same state of the master tables.
    dbData.setIsolation(Connection::Isolation::Snapshot);
    connectDataModule(dbData, params);
}

TDataModuleRptDb::~TDataModuleRptDb()
{
    // Disconnecting only when connected also covers a module whose connection failed in the
    // constructor.
    runGuarded([this] {
        if (dbData.connected())
            dbData.disconnect();
    });
}

void TDataModuleRptDb::registerDataSets(Report& report)
{
    // The first of each pair is the name a template uses for the data set. registerDataSets does
    // not open the queries, it only binds them.
    const std::pair<const char*, QueryDataSet*> sets[] = {
        {"frdsMan", &frdsMan},           {"frdsSupplier", &frdsSupplier}, {"frdsAssembly", &frdsAssembly},
        {"frdsAlt", &frdsAlt},           {"frdsPart", &frdsPart},         {"frdsCustomer", &frdsCustomer},
        {"frdsSite", &frdsSite}};
    for (const auto& [name, set] : sets)
        report.setDataSet(QString::fromLatin1(name), set);
}
