/*
 * Joins lines with breaks; a lone empty line becomes one break, an empty list no text.
 */
#include "widgets/MemoText.h"

namespace Quorvane {

QString memoTextOf(const QStringList& lines)
{
    QString text = lines.join(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        text += u'\n';
    return text;
}

} // namespace Quorvane
