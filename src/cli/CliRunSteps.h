#pragma once

#include "checker/RunSteps.h"

#include <QJsonObject>
#include <QList>
#include <cstdio>

namespace Quorvane {

class PartnerTable;
class RunHistory;

// The command-line tool's side of a check run: the table is used directly, every verdict is
// printed as it comes in, and a progress bar goes to stderr when stderr is a terminal.
class CliRunSteps : public RunSteps
{
public:
    enum class Format {
        Text,
        Json
    };

    CliRunSteps(PartnerTable& table, bool crunch, Format format, FILE* out, FILE* err);

    // The default preferred code (long.txt), the extra counterpart hosts, and whether a link
    // that is not followed (or a noindex page) counts as not found.
    void setLinkReport(const QString& defaultLongCheck, const QStringList& sites,
                       bool requireFollowed);

    // Where the run's verdicts are kept; none when the run is not to be kept.
    void setHistory(RunHistory* history) { history_ = history; }

    void begin(bool selectedOnly) override;
    std::optional<PartnerToCheck> nextPartner(bool selectedOnly, bool first) override;
    QStringList upcomingUrls(int skip, int count) override;
    void settle(QList<PartnerVerdict>& verdicts) override;
    void end(bool selectedOnly) override;
    void reportError(const QString& message) override;

    // Prints one verdict, once its stamp is stored.
    virtual void handOver(const PartnerVerdict& verdict);

    // Some partner checked had neither of its texts on its page.
    bool anyNotFound() const { return anyNotFound_; }
    bool failed() const { return failed_; }

private:
    void print(const PartnerVerdict& verdict);
    void showProgress();

    PartnerTable& table_;
    bool crunch_;
    Format format_;
    FILE* out_;
    FILE* err_;
    bool progress_ = false;
    int total_ = 0;
    int position_ = 0;
    bool failed_ = false;
    bool anyNotFound_ = false;
    QString defaultLongCheck_;
    QStringList sites_;
    bool requireFollowed_ = false;
    RunHistory* history_ = nullptr;
};

} // namespace Quorvane
