#pragma once

#include "cli/commands/CommandOption.h"
#include "store/settings/ClientSettings.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace Quorvane {

class Invocation;

// The tool's options that override the client settings of quorvane.ini for one run, as given on
// the command line.
struct ClientOptions {
    std::optional<QString> userAgent; // a user agent, or classic, browser or own
    std::optional<QString> proxy;     // none, environment or an address, credentials and all
    QStringList headers;              // added to the file's, replacing one of the same name
    std::optional<QString> perHost;
    std::optional<QString> hostPause; // seconds
    std::optional<QString> render;    // never, auto or always

    // The options as check and find take them, each written once for both.
    static const CommandOption kUserAgent;
    static const CommandOption kProxy;
    static const CommandOption kHeader;
    static const CommandOption kPerHost;
    static const CommandOption kHostPause;
    // check's only: whether pages built by scripts are loaded in a browser (see ClientSettings).
    static const CommandOption kRender;
    // Those of the options call was given.
    static ClientOptions given(const Invocation& call);

    // Applies the options to the settings. Returns why an option cannot be used (naming it, but
    // never a password), or an empty text.
    QString applyTo(ClientSettings& client) const;

private:
    QString applyProxy(ClientSettings& client) const;
    QString applyPoliteness(ClientSettings& client) const;
};

} // namespace Quorvane
