#pragma once
// Helpers shared by the estimate register's tests: a fresh estimating database and plain SQL on
// connections of their own, so that what the modules wrote is read back independently.
#include "TestDatabase.h"
#include "TestSql.h"
#include "TestSupport.h"
#include "platform/FirebirdEnvironment.h"

#include <QStringList>

namespace RegisterFixture {

inline void initTests()
{
    setupFirebirdEnvironment(TestSupport::binDir());
    TestSupport::scriptDialogs();
}

using TestSql::columnOf;
using TestSql::readRows;
using TestSql::runSql;

// Estimates that tell the search criteria apart: number prefixes, estimators differing only in
// letter case, statuses in several cases, and start times at both ends of a day. Each has its
// estimate-wide totals row; the won ones make an average mark-up that rounds half to even, and a
// profit whose fraction of a cent the report does not print.
inline const QStringList EstimatesFixture{
    QStringLiteral("INSERT INTO HEADER (ESTIMATE, ESTIMATOR, DATESTART, DATEREQUIRED, CLIENT, SITE, STATUS, NOTE) VALUES "
                   "('E1001', 'Ann', '2024-03-05 10:15:00', '2024-04-01', 'Harbour Homes', 'Quay Street', 'Won', 'First note')"),
    QStringLiteral("INSERT INTO HEADER (ESTIMATE, ESTIMATOR, DATESTART, CLIENT, SITE, STATUS) VALUES "
                   "('E1001X', 'Ann', '2024-03-06 09:00:00', 'City Council', 'Town Hall', 'won')"),
    QStringLiteral("INSERT INTO HEADER (ESTIMATE, ESTIMATOR, DATESTART, CLIENT, SITE, STATUS) VALUES "
                   "('E1002', 'ann', '2024-03-31 23:59:00', 'harbour view', 'Dock Road', 'LOST')"),
    QStringLiteral("INSERT INTO HEADER (ESTIMATE, ESTIMATOR, DATESTART, CLIENT, SITE, STATUS) VALUES "
                   "('E2001', 'Bob', '2024-04-01 00:00:00', 'City Council', 'Quay Side', 'Lost')"),
    QStringLiteral("INSERT INTO HEADER (ESTIMATE, ESTIMATOR, DATESTART, CLIENT, SITE, STATUS) VALUES "
                   "('E2002', 'Bob', '2024-02-28 12:00:00', 'Acme Ltd', 'Dock Road', 'Active')"),
    QStringLiteral("INSERT INTO SECTIONMARKUP (ESTIMATE, SECTIONNO, TOTALFITUPLIFT, TOTALMATUPLIFT, AVEMARKUP, TOTALMATLABCOST, "
                   "TOTALMATCOST, TOTALFITCOST) "
                   "VALUES ('E1001', 0, 100, 0.0001, 20.0001, 1000, 400, 600)"),
    QStringLiteral("INSERT INTO SECTIONSPREAD (ESTIMATE, SECTIONNO, GROSSMATLABSELL) VALUES ('E1001', 0, 1200)"),
    QStringLiteral("INSERT INTO SECTIONMARKUP (ESTIMATE, SECTIONNO, TOTALFITUPLIFT, TOTALMATUPLIFT, AVEMARKUP, TOTALMATLABCOST, "
                   "TOTALMATCOST, TOTALFITCOST) "
                   "VALUES ('E1001X', 0, 0, 0, 5.0002, 400, 400, 0)"),
    QStringLiteral("INSERT INTO SECTIONSPREAD (ESTIMATE, SECTIONNO, GROSSMATLABSELL) VALUES ('E1001X', 0, 400)"),
    QStringLiteral("INSERT INTO SECTIONMARKUP (ESTIMATE, SECTIONNO, TOTALFITUPLIFT, TOTALMATUPLIFT, AVEMARKUP, TOTALMATLABCOST, "
                   "TOTALMATCOST, TOTALFITCOST) "
                   "VALUES ('E1002', 0, 7, 3, 3, 500.5, 300.5, 200)"),
    QStringLiteral("INSERT INTO SECTIONSPREAD (ESTIMATE, SECTIONNO, GROSSMATLABSELL) VALUES ('E1002', 0, 515.5)"),
    QStringLiteral("INSERT INTO SECTIONMARKUP (ESTIMATE, SECTIONNO, TOTALFITUPLIFT, TOTALMATUPLIFT, AVEMARKUP, TOTALMATLABCOST, "
                   "TOTALMATCOST, TOTALFITCOST) "
                   "VALUES ('E2001', 0, 50, 50, 10, 900, 500, 400)"),
    QStringLiteral("INSERT INTO SECTIONSPREAD (ESTIMATE, SECTIONNO, GROSSMATLABSELL) VALUES ('E2001', 0, 1000)"),
    QStringLiteral("INSERT INTO SECTIONMARKUP (ESTIMATE, SECTIONNO, TOTALFITUPLIFT, TOTALMATUPLIFT, AVEMARKUP, TOTALMATLABCOST, "
                   "TOTALMATCOST, TOTALFITCOST) "
                   "VALUES ('E2002', 0, 1, 1, 1, 10, 4, 6)"),
    QStringLiteral("INSERT INTO SECTIONSPREAD (ESTIMATE, SECTIONNO, GROSSMATLABSELL) VALUES ('E2002', 0, 12)"),
};

}
