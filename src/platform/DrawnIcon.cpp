/*
 * Paints one square pixmap per requested size and collects them all in one QIcon, so Qt can pick
 * the size that fits where the icon appears.
 */
#include "platform/DrawnIcon.h"

#include <QFont>
#include <QPainter>
#include <QPixmap>

QIcon drawnIcon(const QString& mark, const QColor& colour, IconShape shape, std::initializer_list<int> sizes)
{
    QIcon icon;
    for (const int size : sizes) {
        QPixmap picture(size, size);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        if (shape == IconShape::Disc)
            painter.drawEllipse(QRectF(0.5, 0.5, size - 1, size - 1));
        else
            painter.drawRoundedRect(QRectF(0, 0, size, size), size / 6.0, size / 6.0);
        QFont font;
        font.setBold(true);
        // The mark fills three quarters of the icon, so a 16-pixel icon gets a 12-pixel font.
        font.setPixelSize(size * 3 / 4);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QRect(0, 0, size, size), Qt::AlignCenter, mark);
        painter.end();
        icon.addPixmap(picture);
    }
    return icon;
}
