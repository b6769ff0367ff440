#include "app/SingleInstanceGuard.h"

#include <QDir>
#include <QStandardPaths>

namespace Quorvane {

using namespace Qt::StringLiterals;

SingleInstanceGuard::SingleInstanceGuard()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    lock_ = std::make_unique<QLockFile>(QDir(folder).filePath(u"Quorvane.Mutex.lock"_s));
    // The lock lives as long as the program, so it never goes stale by age; only a lock whose
    // owner process is gone is stale.
    lock_->setStaleLockTime(0);
    if (lock_->tryLock(0))
        return;
    if (lock_->error() == QLockFile::LockFailedError) {
        anotherCopyRuns_ = true;
        lock_.reset();
        return;
    }
    lock_.reset(); // no guard, but the program still starts
}

SingleInstanceGuard::~SingleInstanceGuard()
{
    if (lock_)
        lock_->unlock();
}

} // namespace Quorvane
