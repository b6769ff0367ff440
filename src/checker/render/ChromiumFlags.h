#pragma once

#include "store/settings/ClientSettings.h"

#include <QString>
#include <QStringList>
#include <QUrl>
#include <chrono>

namespace Quorvane {

// The command line that has headless Chromium load one partner's page, run its scripts and write
// out the document they built, as the page fetch would have asked for it (the same user agent
// and proxy) and touching nothing but the page's own host: every other host's requests go to a
// closed loopback port (through a proxy script), no name or address but the page's host
// resolves (loopback included, so a page never reaches the user's own services), and the browser's own background traffic (updates, sync,
// metrics, first-run pages) is switched off. The profile is the caller's fresh folder.
class ChromiumFlags
{
public:
    struct Page {
        QUrl address;
        QString profile;        // an empty folder the browser may fill, removed after
        quint16 closedPort = 0; // a loopback port that refuses connections
        // How long the page's scripts may run before the document is written out as it stands.
        std::chrono::milliseconds settle{15000};
        bool withoutSandbox = false;
    };

    static QStringList arguments(const Page& page, const ClientSettings& client);
    // Why the client settings cannot be given to the browser, or empty when they can.
    static QString clientFault(const ClientSettings& client);
    // The proxy script's answer for the page's own host: DIRECT, or the proxy the settings name.
    static QString proxyRule(const QUrl& page, const ClientSettings& client);
    // A proxy script (PAC) that sends the page's host the rule and every other host to the port.
    static QString proxyScript(const QString& host, const QString& rule, quint16 closedPort);
    static QString resolverRules(const QString& host);
};

} // namespace Quorvane
