#include "editor/GridColours.h"

#include "data/DbGrid.h"
#include "data/Field.h"
#include "data/Query.h"

#include <QApplication>

ColumnColourDelegate::ColumnColourDelegate(DbGrid* grid, QList<ColumnColour> colours)
    : QStyledItemDelegate(grid), m_grid(grid), m_colours(std::move(colours))
{
}

void ColumnColourDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    const Field* field = m_grid->queryModel()->fieldAt(index.column());
    QColor text = Qt::black;
    QPalette::ColorRole background = QPalette::Base;
    for (const ColumnColour& c : m_colours) {
        if (field && c.field.compare(field->name(), Qt::CaseInsensitive) == 0) {
            text = c.text;
            background = c.background;
            break;
        }
    }
    option->palette.setColor(QPalette::Text, text);
    if (!(option->state & QStyle::State_Selected))
        option->backgroundBrush = QApplication::palette().color(background);
}

void colourColumns(DbGrid* grid, const QList<ColumnColour>& colours)
{
    grid->setItemDelegate(new ColumnColourDelegate(grid, colours));
}
