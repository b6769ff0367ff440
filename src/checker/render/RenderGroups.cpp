/*
 * Keeps a mutex-guarded set of process groups: a Member adds its group when built and removes it
 * when destroyed, and an exit handler kills those left.
 */
#include "checker/render/RenderGroups.h"

#include <csignal>
#include <cstdlib>

namespace Quorvane {

namespace {
void endAllAtExit()
{
    RenderGroups::endAll();
}
} // namespace

RenderGroups& RenderGroups::instance()
{
    // Never destroyed: endAll() may run at exit after the statics of this file are gone.
    static auto* groups = [] {
        std::atexit(endAllAtExit);
        return new RenderGroups;
    }();
    return *groups;
}

RenderGroups::Member::Member(pid_t group)
    : group_(group)
{
    RenderGroups& groups = instance();
    const std::lock_guard lock(groups.mutex_);
    groups.groups_.insert(group_);
}

RenderGroups::Member::~Member()
{
    RenderGroups& groups = instance();
    const std::lock_guard lock(groups.mutex_);
    groups.groups_.erase(group_);
}

void RenderGroups::kill(pid_t group)
{
    // The system call reads 0 as this program's own group and -1 as every process it may signal,
    // so groups 0 and 1 are left out.
    if (group > 1)
        ::kill(-group, SIGKILL);
}

void RenderGroups::endAll()
{
    RenderGroups& groups = instance();
    const std::lock_guard lock(groups.mutex_);
    // kill() takes no lock, so it can be called while mutex_ is held.
    for (const pid_t group : groups.groups_)
        kill(group);
}

std::size_t RenderGroups::running()
{
    RenderGroups& groups = instance();
    const std::lock_guard lock(groups.mutex_);
    return groups.groups_.size();
}

} // namespace Quorvane
