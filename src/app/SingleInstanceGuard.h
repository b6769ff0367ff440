#pragma once

#include <QLockFile>
#include <QString>
#include <memory>

namespace Quorvane {

// Keeps a second copy of the program from running for the same user: a lock file held for the
// life of the program, in a folder only the user can write to (the user's runtime folder, else a
// folder of the program's own in the temporary folder, created 0700 and checked to be the user's).
// A lock left by a copy that was killed is taken over; any other failure lets the program start
// without the guard, and says so.
class SingleInstanceGuard
{
public:
    SingleInstanceGuard();
    ~SingleInstanceGuard();

    bool anotherCopyRuns() const { return anotherCopyRuns_; }
    // What the user is told on standard error: that another copy holds the lock, or why the
    // program runs without one; empty when the lock was taken.
    QString message() const { return message_; }

    // Whether path is a folder (not a link to one) owned by this user that no one else may enter.
    static bool isPrivateFolder(const QString& path);
    // The folder the lock lives in, empty when there is none fit for it (*why then says why).
    static QString lockFolder(QString* why);

private:
    std::unique_ptr<QLockFile> lock_;
    bool anotherCopyRuns_ = false;
    QString message_;
};

} // namespace Quorvane
