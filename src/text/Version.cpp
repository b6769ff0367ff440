#include "text/Version.h"

namespace Quorvane {

QString version()
{
    // QV_VERSION is set for this file alone, so a new release rebuilds one file.
    return QStringLiteral(QV_VERSION);
}

} // namespace Quorvane
