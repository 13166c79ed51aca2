#pragma once
#include <QString>
#include <QUrl>
#include <functional>

// Opening documents and web pages in the desktop's own programs. Tests install a handler that
// records the addresses instead.
bool openUrl(const QUrl& url);
// A web address typed in the catalogue or built in: only http and https are opened; false otherwise.
bool openWebLink(const QString& address);
void setUrlHandlerForTests(std::function<bool(const QUrl&)> handler);

// Help by context number: <program folder>/Help/<program>/index.html#context-<n>.
QUrl helpUrl(const QString& program, int context);
bool showHelpContext(const QString& program, int context);
