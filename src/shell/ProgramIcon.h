#pragma once
#include <QIcon>

// The program's own icon, which its windows carry in their title bars (the estimate windows inside
// the main window too) and the desktop shows for it: a white B on blue, drawn in every usual size.
QIcon programIcon();
