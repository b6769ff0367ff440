#include "app/SingleInstanceGuard.h"

#include <QDir>
#include <QStandardPaths>
#include <sys/stat.h>
#include <unistd.h>

namespace Quorvane {

using namespace Qt::StringLiterals;

bool SingleInstanceGuard::isPrivateFolder(const QString& path)
{
    struct stat status { };
    // lstat: a link planted where the folder should be is refused, not followed.
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return false;
    return S_ISDIR(status.st_mode) && status.st_uid == ::geteuid()
            && (status.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

QString SingleInstanceGuard::lockFolder(QString* why)
{
    // Qt refuses a runtime folder that is not the user's or not 0700 and then gives none.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty() && isPrivateFolder(runtime))
        return runtime;
    // The shared temporary folder is writable by everyone: a lock file there could be made in
    // advance by another user. A folder of our own, made 0700, cannot; one that already exists
    // is used only when it is ours and private.
    const QString own = QDir(QDir::tempPath()).filePath(u"quorvane-%1"_s.arg(::geteuid()));
    ::mkdir(QFile::encodeName(own).constData(), 0700);
    if (isPrivateFolder(own))
        return own;
    *why = u"%1 is not a folder of this user's that only this user can enter"_s.arg(own);
    return {};
}

SingleInstanceGuard::SingleInstanceGuard()
{
    QString why;
    const QString folder = lockFolder(&why);
    if (folder.isEmpty()) {
        message_ = u"no private folder for the lock that keeps a second copy away (%1); "
                   "starting without it"_s.arg(why);
        return;
    }
    const QString path = QDir(folder).filePath(u"Quorvane.Mutex.lock"_s);
    lock_ = std::make_unique<QLockFile>(path);
    // The lock lives as long as the program, so it never goes stale by age; only a lock whose
    // owner process is gone is stale.
    lock_->setStaleLockTime(0);
    if (lock_->tryLock(0))
        return;
    if (lock_->error() == QLockFile::LockFailedError) {
        anotherCopyRuns_ = true;
        qint64 pid = 0;
        QString host;
        QString application;
        lock_->getLockInfo(&pid, &host, &application);
        message_ = u"another copy is already running (process %1 holds %2); this copy ends"_s.arg(
                QString::number(pid), path);
        lock_.reset();
        return;
    }
    message_ = u"the lock that keeps a second copy away cannot be made in %1; starting without it"_s
                       .arg(folder);
    lock_.reset();
}

SingleInstanceGuard::~SingleInstanceGuard()
{
    if (lock_)
        lock_->unlock();
}

} // namespace Quorvane
