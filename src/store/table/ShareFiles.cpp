/*
 * Looks for a shipped file in a fixed list of folders and gives the first match's canonical path,
 * or an empty string when none has it.
 */
#include "store/table/ShareFiles.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>

namespace Quorvane {

using namespace Qt::StringLiterals;

QString ShareFiles::find(const QString& name)
{
    const QString appDir
            = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
    const QStringList folders = {
            appDir + u"/../share/quorvane"_s,
            QStringLiteral(QV_SHARE_DIR),
            QStringLiteral(QV_BUILD_SHARE_DIR),
            QStringLiteral(QV_SOURCE_SHARE_DIR),
    };
    for (const QString& folder : folders) {
        const QFileInfo file(folder + u'/' + name);
        // A folder of that name does not count, and the search goes on.
        if (file.isFile())
            return file.canonicalFilePath();
    }
    return {};
}

} // namespace Quorvane
