#pragma once
#include <QColor>
#include <QList>
#include <QPalette>
#include <QString>
#include <QStyledItemDelegate>

class DbGrid;

// The colours of one column of an estimate grid, matched by field name in any letter case, so
// that they follow the field wherever a saved layout puts it.
struct ColumnColour {
    QString field;
    QColor text;
    QPalette::ColorRole background = QPalette::Base;
};

namespace GridColours {
inline const QColor Green{0, 128, 0};
inline const QColor Navy{0, 0, 128};
inline const QColor Maroon{128, 0, 0};
}

// Draws every column in black on the window background unless the list names it.
class ColumnColourDelegate : public QStyledItemDelegate {
public:
    ColumnColourDelegate(DbGrid* grid, QList<ColumnColour> colours);

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    DbGrid* m_grid;
    QList<ColumnColour> m_colours;
};

// Gives the grid its column colours (after its stored layout has been loaded).
void colourColumns(DbGrid* grid, const QList<ColumnColour>& colours);
