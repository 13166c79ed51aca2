#pragma once
#include <QString>
#include <functional>

// A call into a library that may block for long (a database client waiting for a row that another
// user holds, a server that is slow to answer) without freezing the windows.
//
// On the program's main thread the call runs on a helper thread while the main thread waits for
// it. Once it has taken half a second, a program with windows shows the wait notice (busy cursor,
// `text` on the status line, unless a notice shows already) and keeps its windows painted until
// the call ends: window-system and posted events are handled meanwhile, the user's input is not
// (it is kept and handled after the wait, as typed), nor are timers and sockets; a window's request
// to close and the activation and focus changes of the windows are held and handed on after the
// wait. So nothing the user or a timer starts runs in the middle of the call.
// Anywhere else (another thread, a call made while one is being waited for) the call runs directly.
// What the call raises is raised here.
namespace PaintedWait {

void run(const std::function<void()>& call, const QString& text);

// Whether the main thread is waiting for a call.
bool waiting();

// Runs `action` once no call is being waited for: at once, or as soon as the wait ends.
void afterWait(std::function<void()> action);

}
