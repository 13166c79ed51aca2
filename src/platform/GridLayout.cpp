/*
 * Keeps each grid column as one string under its index and reads those strings back into the
 * grid's existing column list. Anything missing or malformed keeps the column's current values.
 */
#include "platform/GridLayout.h"

#include "platform/Settings.h"

#include <optional>

namespace {
std::optional<GridColumn> parseColumn(const QString& value, GridColumn column)
{
    const qsizetype caret = value.indexOf(u'^');
    // A caret at position 0 (no field name) or no caret at all rejects the whole value.
    if (caret <= 0)
        return std::nullopt;
    column.fieldName = value.left(caret);
    const qsizetype tilde = value.indexOf(u'~', caret + 1);
    bool ok = false;
    // For "Name^120~Customer" the width text is "120". A width that does not parse keeps the old
    // width, and "Name^1" is raised to 2.
    const int width = value.mid(caret + 1, tilde < 0 ? -1 : tilde - caret - 1).trimmed().toInt(&ok);
    if (ok)
        column.width = qMax(2, width);
    // The title changes only when text follows the tilde, so "Name^80~" keeps the current title.
    if (tilde >= 0 && tilde + 1 < value.size())
        column.title = value.mid(tilde + 1);
    return column;
}
}

void SaveGridLayout(Settings& settings, const QString& gridName, const QList<GridColumn>& columns)
{
    // Erasing first leaves no entries for indices beyond the columns saved now.
    settings.eraseSection(gridName);
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const GridColumn& c = columns[i];
        settings.writeString(gridName, QString::number(i),
                             c.fieldName + u'^' + QString::number(c.width) + u'~' + c.title);
    }
}

void LoadGridLayout(const Settings& settings, const QString& gridName, QList<GridColumn>& columns)
{
    for (qsizetype i = 0; i < columns.size(); ++i)
        if (auto column = parseColumn(settings.readString(gridName, QString::number(i)), columns[i]))
            columns[i] = *column;
}
