#pragma once
#include "data/Money.h"

#include <QLocale>
#include <QString>

// Number display formats of the grids and reports: "0" a digit always shown, "#" a digit shown when
// significant, "," (before the decimal point) grouping by thousands, "." the decimal point; other
// characters are copied. "#,###,##0.000" shows 1234.5 as "1,234.500"; "0.00##" shows 2.5 as "2.50"
// and 2.12345 as "2.1235". Values are rounded half away from zero to the format's decimals, in the
// given locale's separators; zero in a format of "#" only is empty. An empty format shows the value with its own decimals.
QString formatNumber(Money value, const QString& format, const QLocale& locale = QLocale());
QString formatNumber(double value, const QString& format, const QLocale& locale = QLocale());
