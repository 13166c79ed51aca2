#pragma once

#include <QString>

class QWidget;

// One running instance per program file. True means another instance of the same program file is
// already running and has been asked to bring its window to the front; the caller must end at once.
// A copy of the program in another folder runs separately; a guard left by a crashed process never
// blocks. Call after the QApplication exists and before any window is created.
bool IsPreviousInstance(int maximumCount = 1);

// Where the guard keeps its locks (<program>-<hash>.<n>.lock) and socket: a folder that every context
// of one user finds alike, the desktop session, a terminal and a job started by cron (which has no
// runtime folder).
QString instanceGuardFolder();

// The window that a later start brings to the front (restored when minimised).
void setInstanceWindow(QWidget* window);

// What a later start does: asks the registered instance of this program file to bring its window
// to the front. False when no instance answered.
bool askRunningInstanceToRaise();

// Releases this instance's registration (done automatically at exit; tests call it directly).
void releaseInstance();
