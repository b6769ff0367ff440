/*
 * Passes events on to Qt and catches a std::exception that leaves a handler, showing its text and
 * reporting the event as unhandled.
 */
#include "app/QuorvaneApplication.h"

#include "widgets/Dialogs.h"

namespace Quorvane {

QuorvaneApplication::QuorvaneApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
}

bool QuorvaneApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        Dialogs::showError(QString::fromUtf8(error.what()));
    }
    return false;
}

} // namespace Quorvane
