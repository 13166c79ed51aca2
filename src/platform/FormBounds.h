#pragma once
#include "platform/WindowBounds.h"

#include <QRect>
#include <QString>
#include <optional>

class Settings;

// A dialog's rectangle kept in the settings section FormSize under <prefix>Top, <prefix>Left,
// <prefix>Right and <prefix>Bottom (e.g. frmEstSelectTop). Width and height are read, never written.
namespace FormBounds {

// The saved rectangle; a Top of 999 (or none) means the whole work area.
Bounds read(const Settings& settings, const QString& prefix, const QRect& workArea);
void write(Settings& settings, const QString& prefix, const QRect& geometry);

// Where the window goes when it is activated: the saved rectangle cut to the work area (or, when
// nothing of it is left, defaultSize centred); nothing when no rectangle was read.
std::optional<Bounds> onActivation(const Bounds& saved, const QRect& workArea, const QSize& defaultSize);

}
