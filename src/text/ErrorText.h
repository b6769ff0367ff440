#pragma once

#include <QString>

namespace Quorvane {

// The text of the standard error box: the message with a full stop appended when it is not
// empty and its last character sorts after "." (so "done." and "(5)" get nothing added).
QString errorBoxText(const QString& message);

} // namespace Quorvane
