#pragma once
#include "data/Connection.h"
#include "data/Query.h"
#include "report/QueryDataSet.h"

#include <QObject>

class Report;

// The data of the master-data reports: manufacturers with their ranges and suppliers, suppliers,
// assemblies with their parts, alternate-part groups, parts, customers and sites, read straight
// from the master tables in one consistent state (snapshot isolation). The templates bind the data
// sets by name; each list is ordered as the templates group it.
class TDataModuleRptDb : public QObject {
    Q_OBJECT
public:
    // Connects; a failure is shown and the module stays unconnected (connected() is false), so
    // that reports using its data fail when they are prepared.
    explicit TDataModuleRptDb(const ConnectionParams& params, QObject* parent = nullptr);
    ~TDataModuleRptDb() override;

    bool connected() const { return dbData.connected(); }
    // Gives the report every data set under its template name (frdsMan, frdsSupplier, ...).
    void registerDataSets(Report& report);

    Connection dbData;
    Query qryManJoinDetail, qrySupplierDetail, qryAssJoinDetail, qryAltJoinDetail, qryPart, qryluCustomer, qryluSite;
    QueryDataSet frdsMan{qryManJoinDetail}, frdsSupplier{qrySupplierDetail}, frdsAssembly{qryAssJoinDetail},
        frdsAlt{qryAltJoinDetail}, frdsPart{qryPart}, frdsCustomer{qryluCustomer}, frdsSite{qryluSite};
};
