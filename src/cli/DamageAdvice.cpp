#include "cli/DamageAdvice.h"

#include "store/table/TableFile.h"

using namespace Qt::StringLiterals;

namespace Quorvane {

QString withDamageAdvice(const QString& folder, const QString& message)
{
    if (!TableFile::isDamage(message))
        return message;
    return u"%1 is damaged (%2): run 'quorvane-cli repair' to rebuild what can be rebuilt"_s.arg(
            TableFile::path(folder), message.trimmed());
}

} // namespace Quorvane
