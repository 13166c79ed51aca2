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

// One display rule per kind of figure, the same on every screen, so that neighbouring boxes and
// columns agree: sums of money (totals, costs and sells of sections and the estimate) with two
// decimals, a line's prices and values with three, quantities with two to four, a line's times
// with three or four (all that was typed shows), hours added up (of a section, a labour type, the
// estimate) with three, percentages with two.
inline const QString MoneyFormat = QStringLiteral("#,###,##0.00");
inline const QString PriceFormat = QStringLiteral("#,###,##0.000");
inline const QString QuantityFormat = QStringLiteral("0.00##");
inline const QString TimeFormat = QStringLiteral("0.000#");
inline const QString HoursFormat = QStringLiteral("0.000");
inline const QString PercentageFormat = QStringLiteral("0.00");

// A figure inside a text (a list entry, a hint): its shortest form, "32.5" for 32.5000, "1.75" for
// 1.7500, "3" for 3.0000.
QString figureText(Money value, const QLocale& locale = QLocale());
