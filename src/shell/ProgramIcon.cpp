/*
 * Builds the program's icon: a B on a blue rounded square, in six sizes.
 */
#include "shell/ProgramIcon.h"

#include "platform/DrawnIcon.h"

QIcon programIcon()
{
    return drawnIcon(QStringLiteral("B"), QColor(0x1f, 0x5a, 0x96), IconShape::RoundedSquare, {16, 24, 32, 48, 64, 128});
}
