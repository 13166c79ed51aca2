#pragma once
#include <QString>

class Connection;
class QWidget;

// A page of the estimate window that another subsystem supplies (the covering letter). The window
// enters and leaves it as it does its own tabs; whoever assembles the program makes the page, so
// the editor never depends on the subsystem behind it.
class EstimatePage {
public:
    virtual ~EstimatePage() = default;

    virtual QWidget* pageWidget() = 0;
    // The estimate the page works on, on the estimate window's connection; told again when the
    // window goes on with a copy under another number.
    virtual void setEstimate(Connection* connection, const QString& estimate) = 0;
    // Entering shows the estimate's data; false after the page has said why it could not.
    virtual bool enterPage() = 0;
    // Leaving saves what changed; false when the tab change or the close must not happen.
    virtual bool leavePage() = 0;
};
