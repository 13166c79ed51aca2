#pragma once
// Reads the figures a grid shows, cell by cell, as the user sees them, and checks each against the
// display rule of its kind of figure.
#include "data/DbGrid.h"
#include "data/DisplayFormat.h"
#include "data/Field.h"
#include "data/Money.h"

#include <QMap>
#include <QString>
#include <QStringList>

namespace GridFigures {

// The kinds of figure, each with the one way every grid shows it.
enum class Kind { Money, Price, Quantity, Time, Hours, Percentage };

inline QString formatOf(Kind kind)
{
    switch (kind) {
    case Kind::Money: return MoneyFormat;
    case Kind::Price: return PriceFormat;
    case Kind::Quantity: return QuantityFormat;
    case Kind::Time: return TimeFormat;
    case Kind::Hours: return HoursFormat;
    case Kind::Percentage: return PercentageFormat;
    }
    return {};
}

// "grid.FIELD" for the table of kinds.
inline QString key(const DbGrid* grid, const QString& field)
{
    return grid->objectName() + '.' + field.toUpper();
}

// Every cell of a column with decimals (a field of a decimal type) that is not shown as its kind
// is shown: "grid.FIELD row n: shown «text», value v". A decimal column missing from `kinds` is a
// fault too, so that a column added later cannot slip past the rule.
inline QStringList wrongFigures(const QList<DbGrid*>& grids, const QMap<QString, Kind>& kinds)
{
    QStringList wrong;
    for (DbGrid* grid : grids) {
        QueryModel* model = grid->queryModel();
        for (int c = 0; c < model->columnCount(); ++c) {
            const Field* field = model->fieldAt(c);
            if (!field || (field->type() != FieldType::Money && field->type() != FieldType::Double))
                continue;
            const QString name = key(grid, field->name());
            if (!kinds.contains(name)) {
                wrong << name + ": a column of figures of no known kind";
                continue;
            }
            for (int r = 0; r < model->rowCount(); ++r) {
                const QString shown = model->data(model->index(r, c), Qt::DisplayRole).toString();
                // The edit text carries the stored value whole, in the locale and without grouping.
                const QString stored = model->data(model->index(r, c), Qt::EditRole).toString();
                if (stored.isEmpty())
                    continue;
                const QString expected = formatNumber(Money::parse(stored, QLocale()), formatOf(kinds[name]));
                if (shown != expected)
                    wrong << QStringLiteral("%1 row %2: shown \"%3\", value %4, expected \"%5\"")
                                 .arg(name).arg(r).arg(shown, stored, expected);
            }
        }
    }
    return wrong;
}

// The texts the column of `field` shows, top to bottom; empty when the grid has no such column.
inline QStringList columnTexts(DbGrid* grid, const QString& field)
{
    QueryModel* model = grid->queryModel();
    for (int c = 0; c < model->columnCount(); ++c) {
        const Field* f = model->fieldAt(c);
        if (!f || f->name().compare(field, Qt::CaseInsensitive) != 0)
            continue;
        QStringList texts;
        for (int r = 0; r < model->rowCount(); ++r)
            texts << model->data(model->index(r, c), Qt::DisplayRole).toString();
        return texts;
    }
    return {};
}

}
