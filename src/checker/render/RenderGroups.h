#pragma once

#include <mutex>
#include <set>
#include <sys/types.h>

namespace Quorvane {

// The process groups of the browser engines running now, one per render: each engine starts a
// session of its own, so killing its group ends the browser with every helper it started. A
// render keeps its group here while it runs (Member), and endAll() kills every group still
// here; it runs at the program's exit (registered the first time a group is), so no engine
// outlives the program that started it.
class RenderGroups
{
public:
    class Member
    {
    public:
        explicit Member(pid_t group);
        ~Member();
        Member(const Member&) = delete;
        Member& operator=(const Member&) = delete;

    private:
        pid_t group_;
    };

    // Kills one group (SIGKILL to every process in it).
    static void kill(pid_t group);
    static void endAll();
    static std::size_t running();

private:
    static RenderGroups& instance();

    std::mutex mutex_;
    std::set<pid_t> groups_;
};

} // namespace Quorvane
