#include "store/table/RunLock.h"

#include "text/QvError.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>
#include <QSysInfo>
#include <thread>

namespace Quorvane {

using namespace Qt::StringLiterals;

namespace {
constexpr std::chrono::milliseconds kPollEvery{500};
// Far longer than a program takes to write its lock file's few lines after making it.
constexpr std::chrono::milliseconds kNamelessGrace{200};

bool folderWritable(const QString& folder)
{
    const QFileInfo info(folder);
    return info.isDir() && info.isWritable();
}
} // namespace

QString RunLock::Holder::words() const
{
    QString text = u"%1 (process %2)"_s.arg(program.isEmpty() ? u"a program"_s : program).arg(pid);
    if (!host.isEmpty() && host != QSysInfo::machineHostName())
        text += u" on "_s + host;
    return text;
}

RunLock::RunLock(const QString& tableFile)
    : tableFile_(tableFile)
    , path_(lockPathFor(tableFile))
    , lock_(std::make_unique<QLockFile>(path_))
{
    // The claim lasts as long as its run; only a holder that is gone makes it stale.
    lock_->setStaleLockTime(0);
}

RunLock::~RunLock() = default;

QString RunLock::lockPathFor(const QString& tableFile)
{
    const QFileInfo table(tableFile);
    // Everyone who can write the folder (the window, the tool, another user sharing it) meets
    // beside the table. Where nobody can, a check writes nothing, and the claim of this user's
    // programs is kept where it can be.
    if (folderWritable(table.absolutePath()))
        return table.absoluteFilePath() + u".check-lock"_s;
    return privatePathFor(tableFile);
}

QString RunLock::privatePathFor(const QString& tableFile)
{
    const QFileInfo table(tableFile);
    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        runtime = QDir::tempPath();
    const QByteArray key = QCryptographicHash::hash(table.canonicalFilePath().toUtf8()
                                                            + table.absoluteFilePath().toUtf8(),
                                                    QCryptographicHash::Sha1)
                                   .toHex()
                                   .left(16);
    return QDir(runtime).filePath(u"quorvane-check-%1.lock"_s.arg(QString::fromLatin1(key)));
}

std::optional<RunLock::Holder> RunLock::tryTake()
{
    if (lock_->isLocked())
        return std::nullopt;
    if (lock_->tryLock(0))
        return std::nullopt;
    if (lock_->error() == QLockFile::LockFailedError) {
        if (std::optional<Holder> who = holder())
            return who;
        // A lock file that names no process, even a moment later (one left empty by a full disk,
        // or cut short), holds nobody: it is taken over. Let go between the attempt and the
        // look, the claim is simply taken.
        std::this_thread::sleep_for(kNamelessGrace);
        if (std::optional<Holder> who = holder())
            return who;
        lock_->removeStaleLockFile();
        if (lock_->tryLock(0))
            return std::nullopt;
        if (std::optional<Holder> who = holder())
            return who;
    }
    // Beside the table there is no room for it (a full disk) or no right to it: this user's
    // checks meet in the runtime folder instead.
    if (const QString elsewhere = privatePathFor(tableFile_); path_ != elsewhere) {
        path_ = elsewhere;
        lock_ = std::make_unique<QLockFile>(path_);
        lock_->setStaleLockTime(0);
        return tryTake();
    }
    throw QvError(u"Cannot make the lock file %1 that keeps a second check of the table from "
                  u"running at the same time"_s.arg(QDir::toNativeSeparators(path_)));
}

std::optional<RunLock::Holder> RunLock::take(std::chrono::milliseconds patience,
                                             const std::function<bool()>& stillWaiting)
{
    const auto deadline = std::chrono::steady_clock::now() + patience;
    std::optional<Holder> holder = tryTake();
    while (holder && std::chrono::steady_clock::now() < deadline) {
        if (stillWaiting && !stillWaiting())
            break;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
        if (lock_->tryLock(int(std::clamp(left, std::chrono::milliseconds(0), kPollEvery).count())))
            return std::nullopt;
        holder = tryTake();
    }
    return holder;
}

bool RunLock::held() const
{
    return lock_->isLocked();
}

std::optional<RunLock::Holder> RunLock::holder() const
{
    Holder who;
    if (!lock_->getLockInfo(&who.pid, &who.host, &who.program))
        return std::nullopt;
    return who;
}

} // namespace Quorvane
