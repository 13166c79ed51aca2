#pragma once
#include <QDate>
#include <QString>

class Connection;

// What the user gives a new estimate; everything else comes from the program defaults.
struct NewEstimateHeader {
    QString estimate;        // the number, upper case
    QString estimator;
    QDate dateStart;
    QDate dateRequired;
    // Name and address lines: CLIENT, CLIENT2 .. CLIENT6 and SITE, SITE2 .. SITE6.
    QString client[6];
    QString site[6];
    QString clientTitle;
    QString clientFirstName;
    QString clientLastName;
    QString note;
    bool trade = false;      // full trade prices rather than prices net of discount

    // Title, first and last name with a blank between each, also when parts are empty.
    QString clientContact() const;
};

// Creates the estimate in one transaction on db (started unless active; whatever it already holds
// is committed with it): the HEADER row, with the type names of DEFAULTS and the letter text of
// the first quotation text, and the estimate-wide SECTIONMARKUP row 0 (" ALL SECTIONS") with the
// rates and mark-ups of DEFAULTS, both read in the same transaction. The client contact is cut to
// its column. On any error nothing is left behind: the transaction is rolled back and the error
// raised.
void CreateEstimate(Connection& db, const NewEstimateHeader& header);
