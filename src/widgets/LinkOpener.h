#pragma once

#include <QString>
#include <QUrl>

#include <functional>

namespace Quorvane {

// Opens a link address with the desktop's browser or mail program. Only http, https and mailto
// addresses are opened; everything else (file:, javascript:, custom schemes) is refused.
class LinkOpener
{
public:
    using Handler = std::function<void(const QUrl&)>;

    // Opens the address; false when it is refused or the desktop could not open it.
    static bool open(const QString& address);

    // Whether open() would hand this address on.
    static bool isAllowed(const QUrl& url);

    // Routes accepted addresses to the handler instead of the desktop; an empty handler
    // restores the desktop.
    static void setHandlerForTests(Handler handler);

private:
    static Handler& testHandler();
};

} // namespace Quorvane
