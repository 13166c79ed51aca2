#pragma once

// Shows the busy cursor over every window of the program for as long as it lives, so that a wait
// that blocks the window (a server that is slow to answer) is seen as a wait. Does nothing in a
// program without windows.
class BusyCursor {
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

private:
    bool m_shown = false;
};
