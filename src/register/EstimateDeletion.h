#pragma once
#include <QStringList>

class Connection;

// The statements that remove an estimate's rows from the fourteen tables that hold them, with the
// parameter OLD_ESTIMATE: the dependent rows first and HEADER last, so that an estimate is never
// left as a header without its rows' owner. The per-user work tables are not touched.
const QStringList& estimateDeleteStatements();

// Deletes every row of the estimate in one transaction of its own (started unless active; whatever
// it already holds is committed with it). On an error nothing of the estimate is deleted: the
// transaction is rolled back and the error raised.
void DeleteEstimate(Connection& db, const QString& estimate);
