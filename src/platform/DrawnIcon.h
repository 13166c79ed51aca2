#pragma once
#include <QColor>
#include <QIcon>
#include <QString>
#include <initializer_list>

// An icon drawn here rather than taken from an icon theme (which may name a picture it cannot draw):
// a white bold mark on a disc, or on a square with round corners, of the colour given, in each size.
enum class IconShape { Disc, RoundedSquare };
QIcon drawnIcon(const QString& mark, const QColor& colour, IconShape shape, std::initializer_list<int> sizes);
