#pragma once

#include <QString>

namespace Quorvane {

// An error that says the table file is damaged, naming the file and what to do about it; any
// other error is returned as it is. The words are TableFile::withDamageAdvice's, which the
// window's run uses too.
QString withDamageAdvice(const QString& folder, const QString& message);

} // namespace Quorvane
