#include "cli/DamageAdvice.h"

#include "store/table/TableFile.h"

namespace Quorvane {

QString withDamageAdvice(const QString& folder, const QString& message)
{
    return TableFile::withDamageAdvice(folder, message);
}

} // namespace Quorvane
