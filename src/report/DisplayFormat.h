#pragma once
#include "ReportValue.h"

#include <QLocale>
#include <QString>

// Display formats of report objects and data-set fields. Numbers take the number formats of the
// grids (data/DisplayFormat.h): "0.00##" shows two to four decimals, "#,##0.00" money with two
// places, "0.000" three places, in the locale's separators, rounded half away from zero. Dates and
// times take Qt's date patterns ("dd/MM/yyyy"); without a pattern they appear in the locale's
// short form.
namespace DisplayFormat {

// The value shown with the pattern; an empty pattern gives the value's plain text. A number
// pattern on text that is not a number leaves the text as it is; Null is always empty.
QString format(const ReportValue& value, const QString& pattern, const QLocale& locale = QLocale());

// Whether the pattern is a number pattern (holds "0" or "#").
bool isNumberPattern(const QString& pattern);

}
