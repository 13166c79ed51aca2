#include "platform/Desktop.h"

#include "platform/KnownFolders.h"

#include <QDesktopServices>

namespace {
std::function<bool(const QUrl&)>& handler()
{
    static std::function<bool(const QUrl&)> h;
    return h;
}
}

bool openUrl(const QUrl& url)
{
    if (handler())
        return handler()(url);
    return QDesktopServices::openUrl(url);
}

bool openWebLink(const QString& address)
{
    QUrl url = QUrl::fromUserInput(address.trimmed());
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        return false;
    return openUrl(url);
}

void setUrlHandlerForTests(std::function<bool(const QUrl&)> h)
{
    handler() = std::move(h);
}

QUrl helpUrl(const QString& program, int context)
{
    QUrl url = QUrl::fromLocalFile(appDir() + QStringLiteral("/Help/") + program + QStringLiteral("/index.html"));
    url.setFragment(QStringLiteral("context-%1").arg(context));
    return url;
}

bool showHelpContext(const QString& program, int context)
{
    return openUrl(helpUrl(program, context));
}
