#pragma once

#include "cli/ClientOptions.h"
#include "cli/commands/Command.h"

#include <QStringList>
#include <optional>

namespace Quorvane {

class TableRun;

// quorvane-cli check: downloads every partner's page (or one partner's) and looks for the
// minimum required text and the preferred HTML code as the window's checks do, stamping
// LastFound where either is found; keeps each verdict in the check history and, when asked,
// tells the desktop which partners' links were lost. Its exit status says whether every link
// was found.
class CheckCommand : public Command
{
public:
    CheckCommand();
    int execute(const Invocation& call) override;

    // --name, which history takes too.
    static const CommandOption& nameOption();

protected:
    QString exitStatusHelp() const override;

private:
    QString readOptions(const Invocation& call);
    int check(const Invocation& call);
    // nothingRead: why no page at all could be read in the run, or empty.
    void tellDesktop(const Invocation& call, const TableRun& run, const QString& nothingRead) const;

    bool crunch_ = true;           // not --no-crunch
    std::optional<QString> name_;  // --name
    bool json_ = false;            // --format json
    int jobs_ = 0;                 // --jobs
    QStringList sites_;            // --site, as compared
    QStringList myPages_;          // --my-page
    bool requireFollowed_ = false; // --require-followed
    bool notify_ = false;          // --notify
    bool readOnly_ = false;        // --read-only: the check writes nothing
    bool keepHistory_ = true;      // not --no-history
    ClientOptions client_;         // --user-agent, --proxy, --header, --per-host, --host-pause
};

} // namespace Quorvane
