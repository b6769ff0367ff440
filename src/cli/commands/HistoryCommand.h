#pragma once

#include "cli/commands/Command.h"

namespace Quorvane {

// quorvane-cli history: the kept verdicts of earlier checks, the window's and the tool's, oldest
// first, of every partner or one name, since a moment (see HistoryListing); with --prune, the
// checks older than the days kept removed instead.
class HistoryCommand : public Command
{
public:
    HistoryCommand();
    QStringList operandsOf(const QStringList& arguments) const override;
    int execute(const Invocation& call) override;

protected:
    QString exitStatusHelp() const override;
    QStringList usageOrder() const override;

private:
    // A listing of everything that came out empty: the table has no partners, or no check was
    // kept yet; said on standard error.
    static void sayWhyNothingIsListed(const Invocation& call);
    int prune(const Invocation& call);
};

} // namespace Quorvane
