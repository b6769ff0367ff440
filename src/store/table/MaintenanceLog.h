#pragma once

#include <QLoggingCategory>

namespace Quorvane {

// Errors the start-up maintenance drops on purpose are logged here as warnings, so they leave a
// trace ("quorvane.maintenance").
Q_DECLARE_LOGGING_CATEGORY(lcMaintenance)

} // namespace Quorvane
