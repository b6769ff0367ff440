/*
 * Takes a path's device and inode from stat() once and compares them on each later question; any
 * stat() failure counts as no file.
 */
#include "ui/TableFileWatch.h"

#include <QFile>
#include <sys/stat.h>

namespace Quorvane {

void TableFileWatch::remember(const QString& path)
{
    path_ = path;
    remembered_ = identityOf(path);
}

void TableFileWatch::forget()
{
    path_.clear();
    remembered_ = {};
}

bool TableFileWatch::replacedOrMoved() const
{
    // Nothing remembered, so nothing can count as replaced.
    if (!remembered_.exists)
        return false;
    return identityOf(path_) != remembered_;
}

TableFileWatch::Identity TableFileWatch::identityOf(const QString& path)
{
    struct stat status { };
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return {};
    return {status.st_dev, status.st_ino, true};
}

} // namespace Quorvane
