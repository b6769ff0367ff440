#pragma once

#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QLockFile;

namespace Quorvane {

// The claim of one check run on a table file: while one program (the window or the tool, by
// hand or from the timer) checks Pellora.db, no other may, so that a loss is told once and the
// history has one check per partner and run. The claim is a lock file beside the table
// (Pellora.db.check-lock); where that folder cannot be written (a read-only check of a read-only
// folder, or a full disk) it is kept in the user's runtime folder under a name made from the
// table's path instead. A lock whose process has ended (killed, crashed) is stale and taken over; a lock
// lives as long as its holder, however long its run takes. The claim goes with the object.
class RunLock
{
public:
    // Who holds the claim: its process, the program's name and the host.
    struct Holder {
        qint64 pid = 0;
        QString program;
        QString host;
        // "quorvane-cli (process 1234)", with the host when it is not this one.
        QString words() const;
    };

    explicit RunLock(const QString& tableFile);
    ~RunLock();
    RunLock(const RunLock&) = delete;
    RunLock& operator=(const RunLock&) = delete;

    // Takes the claim at once, or gives the holder (nullopt once taken). Raises QvError when
    // the lock file can be neither made nor read.
    std::optional<Holder> tryTake();
    // Takes the claim, waiting up to patience for the holder to let it go; meanwhile
    // stillWaiting, when given, is asked about every half second and ends the wait early when
    // it returns false. Gives the last holder seen when the claim was not taken.
    std::optional<Holder> take(std::chrono::milliseconds patience,
                               const std::function<bool()>& stillWaiting = {});
    bool held() const;
    // The lock file in use.
    QString lockPath() const { return path_; }

    // Where the claim of a table file is kept.
    static QString lockPathFor(const QString& tableFile);

private:
    std::optional<Holder> holder() const;
    // The claim's place in the user's runtime folder, for a table whose folder cannot hold it.
    static QString privatePathFor(const QString& tableFile);

    QString tableFile_;
    QString path_;
    std::unique_ptr<QLockFile> lock_;
};

} // namespace Quorvane
