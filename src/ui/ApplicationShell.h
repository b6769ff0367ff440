#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace Quorvane {

// The application's life between the single-instance test and the exit: title, look, the main
// window and the message loop, inside one guard that shows any escaping error in the standard
// error box. Always ends with exit code 0.
class ApplicationShell
{
public:
    using WindowFactory = std::function<QWidget*()>;

    static void setUpApplication();
    static int run(const WindowFactory& makeMainWindow);
};

} // namespace Quorvane
