#pragma once
#include <functional>

// SIGTERM (logout, kill) and SIGINT end the program the way its own Exit does, instead of killing
// it or leaving it running with the database engine shut down: the engine's client library would
// otherwise take these signals for itself. Call blockTerminationSignals() first thing in main(),
// before any thread exists, so that no thread (the engine's included) ever receives them; a thread
// of this layer waits for them and runs the handler on the main thread's event loop.
void blockTerminationSignals();

// The handler run (on the main thread, once its event loop runs) for each termination signal. A
// signal that came before the handler was set is handled as soon as it is set.
void setTerminationHandler(std::function<void()> handler);
