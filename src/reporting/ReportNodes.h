#pragma once
#include <QString>
#include <span>

// The estimate report tree: each node's text names its template, and its state index chooses
// what is prepared. Groups only hold reports (a group's parent index is 0).
struct ReportNode {
    const char* text;
    int stateIndex;
    int parentIndex;   // the state index of the group it belongs to; 0 for a top group
    bool isGroup;
};

inline constexpr ReportNode EstimateReportNodes[] = {
    {"Presentation", 1, 0, true},
    {"Unit Rates", 11, 1, true},
    {"Unit Rates - Item and Time", 113, 11, false},
    {"Unit Rates", 114, 11, false},
    {"Unit Rates - Without Qty", 115, 11, false},
    {"Unit Rates - Item Only", 116, 11, false},
    {"Unit Rates - Time Only", 117, 11, false},
    {"Assembly Rates", 12, 1, true},
    {"Assembly Rates", 121, 12, false},
    {"Assembly Rates - Without Qty", 122, 12, false},
    {"Assembly Qty Only", 122, 12, false},
    {"Estimate Rates", 13, 1, true},
    {"Section Rates", 131, 13, false},
    {"Quotation", 137, 13, false},
    {"Invoice", 15, 1, true},
    {"Invoice", 151, 15, false},
    {"Material", 2, 0, true},
    {"Material List", 21, 2, false},
    {"Material List Without Cost", 22, 2, false},
    {"Material List by Supplier", 23, 2, false},
    {"Material List by Supplier Without Cost", 24, 2, false},
    {"Managament", 3, 0, true},
    {"Markup Overview", 30, 3, false},
    {"Markup Summary", 31, 3, false},
    {"Markup Detail", 32, 3, false},
    {"Section Cost Totals", 33, 3, false},
    {"Section Cost Detail", 35, 3, false},
};
