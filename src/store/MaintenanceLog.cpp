/*
 * Defines the quorvane.maintenance logging category, so its messages can be filtered by name.
 */
#include "store/MaintenanceLog.h"

Q_LOGGING_CATEGORY(lcMaintenance, "quorvane.maintenance")
