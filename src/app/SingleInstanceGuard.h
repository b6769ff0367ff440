#pragma once

#include <QLockFile>
#include <memory>

namespace Quorvane {

// Keeps a second copy of the program from running for the same user: a lock file in the user's
// runtime folder, held for the life of the program. A lock left by a copy that was killed is
// taken over; any other failure lets the program start without the guard.
class SingleInstanceGuard
{
public:
    SingleInstanceGuard();
    ~SingleInstanceGuard();

    bool anotherCopyRuns() const { return anotherCopyRuns_; }

private:
    std::unique_ptr<QLockFile> lock_;
    bool anotherCopyRuns_ = false;
};

} // namespace Quorvane
