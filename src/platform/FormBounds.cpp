/*
 * Reads and writes a dialog's rectangle as four integer edges in the FormSize section. On
 * activation, it fits what was read to the work area.
 */
#include "platform/FormBounds.h"

#include "platform/Settings.h"

namespace {

const QString section = QStringLiteral("FormSize");
// A saved Top equal to this, or no Top at all, means no rectangle was saved.
constexpr int NotSaved = 999;

int readValue(const Settings& settings, const QString& prefix, const char* name, int defaultValue)
{
    return settings.readInteger(section, prefix + QLatin1String(name), defaultValue);
}

} // namespace

namespace FormBounds {

Bounds read(const Settings& settings, const QString& prefix, const QRect& workArea)
{
    const int top = readValue(settings, prefix, "Top", NotSaved);
    if (top == NotSaved)
        return Bounds::fromGeometry(workArea);
    Bounds b;
    b.top = top;
    if (const int left = readValue(settings, prefix, "Left", NotSaved); left != NotSaved)
        b.left = left;
    // Right is read only when the saved Width exceeds 20, and Bottom only when the saved Height
    // does. Otherwise those edges keep what a default Bounds holds.
    if (readValue(settings, prefix, "Width", 800) > 20)
        b.right = readValue(settings, prefix, "Right", 800);
    if (readValue(settings, prefix, "Height", 600) > 20)
        b.bottom = readValue(settings, prefix, "Bottom", 600);
    return b;
}

void write(Settings& settings, const QString& prefix, const QRect& g)
{
    settings.writeInteger(section, prefix + QStringLiteral("Top"), g.y());
    settings.writeInteger(section, prefix + QStringLiteral("Left"), g.x());
    // Edges, not sizes, are stored: x 100 with width 400 gives Right 500.
    settings.writeInteger(section, prefix + QStringLiteral("Right"), g.x() + g.width());
    settings.writeInteger(section, prefix + QStringLiteral("Bottom"), g.y() + g.height());
}

std::optional<Bounds> onActivation(const Bounds& saved, const QRect& workArea, const QSize& defaultSize)
{
    const Bounds area = Bounds::fromGeometry(workArea);
    // When the smaller of the two right edges, or of the two bottom edges, is exactly 0, nothing
    // is returned and the window is left where it is.
    if (qMin(area.right, saved.right) == 0 || qMin(area.bottom, saved.bottom) == 0)
        return std::nullopt;
    return clampToWorkArea(saved, workArea, defaultSize);
}

}
