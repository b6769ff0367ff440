#pragma once

#include "text/QvError.h"

namespace Quorvane {

// A write refused because another program holds the table file (an open read of a database
// browser, another program's write): nothing was written, and the same write may succeed once
// the other program lets go. Raised where a caller asked for a short wait (PartnerTable's write
// wait), so that it can keep the write and try again later instead of waiting on the spot.
class TableHeld : public QvError
{
public:
    using QvError::QvError;
};

} // namespace Quorvane
