/*
 * Defines the logging category through which dropped maintenance errors are reported.
 */
#include "store/table/MaintenanceLog.h"

namespace Quorvane {

Q_LOGGING_CATEGORY(lcMaintenance, "quorvane.maintenance")

} // namespace Quorvane
