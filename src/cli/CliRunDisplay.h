#pragma once

#include "checker/run/RunDisplay.h"

#include <cstdio>

namespace Quorvane {

// The command-line tool's side of a check run: every verdict is printed as it comes in, with
// what changed since the partner's previous check ("newly lost", "missing since DATE", "back"),
// and a progress bar goes to stderr when stderr is a terminal. The bar is erased before any
// line goes out, so that a terminal showing both streams shows each line whole. A check
// history that could not be kept fails the run like an error that ended it.
class CliRunDisplay : public RunDisplay
{
public:
    enum class Format {
        Text,
        Json
    };

    CliRunDisplay(bool crunch, Format format, FILE* out, FILE* err);

    // Whether a link that is not followed (or a noindex page, or a hidden link) counts as not
    // found.
    void setRequireFollowed(bool requireFollowed) { requireFollowed_ = requireFollowed; }
    // The folder of the table, named in the advice when the table turns out damaged.
    void setTableFolder(const QString& folder) { folder_ = folder; }

    // How long a check waits for another check of the same table to end before it gives up.
    static constexpr std::chrono::milliseconds kPatienceForOtherRun = std::chrono::hours(2);

    std::chrono::milliseconds patienceForOtherRun() const override { return kPatienceForOtherRun; }
    void waitingForOtherRun(const QString& holder, std::chrono::milliseconds patience) override;
    void waitedForOtherRun(std::chrono::milliseconds waited) override;
    void clockEarlier(const QString& why) override;
    void begin(int total) override;
    bool crunch() const override { return crunch_; }
    void showVerdicts(const QList<PartnerVerdict>& verdicts) override;
    void ending(bool selectedOnly) override;
    void defaultsUnreadable(const QString& why) override;
    void historyNotKept(const QString& why) override;
    void minimumIsAddress(const QString& name, const QString& shortCheck) override;
    void reportError(const QString& message) override;

    // Prints one verdict, once its stamp is stored.
    virtual void handOver(const PartnerVerdict& verdict);

    // Some partner checked had neither of its texts on its page.
    bool anyNotFound() const { return anyNotFound_; }
    bool failed() const { return failed_; }
    // A run of the whole table in which no partner's page could be read; with the first reason.
    bool nothingRead() const { return nothingRead_; }
    QString firstUnread() const { return firstUnread_; }

private:
    void print(const PartnerVerdict& verdict);
    void showProgress();
    void clearProgress();
    // What changed since the partner's previous check, for the text output; empty when nothing.
    static QString changeWords(const PartnerVerdict& verdict);
    static bool wasMissing(StatusCode previous);
    // The preferred code was found although the page holds no link to the site it names.
    static bool preferredAsTextOnly(const PartnerVerdict& verdict);

    bool crunch_;
    Format format_;
    FILE* out_;
    FILE* err_;
    bool progress_ = false;
    bool barShown_ = false; // the bar is on stderr's line now
    int total_ = 0;
    int position_ = 0;
    bool failed_ = false;
    bool anyNotFound_ = false;
    int unreadable_ = 0;
    int pagesUnread_ = 0; // partners whose page could not be fetched or read
    QString firstUnread_;
    bool nothingRead_ = false;
    QString firstUnreadable_;
    QString folder_;
    bool defaultsUnreadable_ = false;
    int unjudged_ = 0; // partners whose link --require-followed could not judge
    bool requireFollowed_ = false;
};

} // namespace Quorvane
