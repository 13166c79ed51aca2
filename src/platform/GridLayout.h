#pragma once
#include <QList>
#include <QString>

class Settings;

// A grid column as its layout is kept: the field it shows, its width in pixels and its title.
struct GridColumn {
    QString fieldName;
    int width = 64;
    QString title;
    bool operator==(const GridColumn&) const = default;
};

// Section gridName: one value per column index, "<field>^<width>~<title>". Saving erases the
// section first; loading changes only the columns whose value reads cleanly and keeps the grid's own
// number of columns. Neither ever raises.
void SaveGridLayout(Settings& settings, const QString& gridName, const QList<GridColumn>& columns);
void LoadGridLayout(const Settings& settings, const QString& gridName, QList<GridColumn>& columns);
