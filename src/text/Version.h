#pragma once

#include <QString>

namespace Quorvane {

// The release of Quorvane, as CMake's project(VERSION) names it; the program, the tool and the
// help all report this one number.
QString version();

} // namespace Quorvane
