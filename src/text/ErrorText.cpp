/*
 * Compares the last character by its code, so "Failed!" gets no full stop.
 */
#include "text/ErrorText.h"

namespace Quorvane {

QString errorBoxText(const QString& message)
{
    if (message.isEmpty() || message.back() <= QLatin1Char('.'))
        return message;
    return message + QLatin1Char('.');
}

} // namespace Quorvane
