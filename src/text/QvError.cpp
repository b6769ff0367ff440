/*
 * Keeps the message only as UTF-8 in the base class and decodes it on request.
 */
#include "text/QvError.h"

namespace Quorvane {

QvError::QvError(const QString& message)
    : std::runtime_error(message.toStdString())
{
}

QString QvError::message() const
{
    return QString::fromUtf8(what());
}

} // namespace Quorvane
