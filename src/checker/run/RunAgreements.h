#pragma once

#include "checker/page/AgreedLink.h"
#include "checker/run/RunSteps.h"
#include "store/history/HistoryEntry.h"
#include "store/history/PartnerAgreements.h"

#include <QDate>
#include <QHash>
#include <QStringList>
#include <optional>

namespace Quorvane {

class PartnerTable;

// The partners' agreements in one check run: each found link is held against the link agreed
// in the partner's preferred code, each verdict learns where its partner's agreement stands,
// and the run gathers what is new since each partner's previous check: an end near (7 and 2
// days before), an end passed, a request for the link back left unanswered for the days the
// settings give. A missing link of an agreement that has ended is no loss. Everything comes
// from the table's file and the verdicts: no page is asked for.
class RunAgreements
{
public:
    // Reads the agreements' dates, the requests sent and the settings, as the run begins.
    void begin(PartnerTable& table);
    // Notes the link the partner agreed to (its preferred code's first link, else the default
    // preferred code's) before its page is judged.
    void note(const PartnerToCheck& partner);
    // Before the verdicts are kept: the agreement of each one's link, and its term.
    void judge(QList<PartnerVerdict>& verdicts);
    // Once they are kept (with their previous check known): what is new of each agreement,
    // and no loss where the agreement has ended.
    void tell(QList<PartnerVerdict>& verdicts);

    // "NAME: agreement ends on DATE, in 7 days", "NAME: no answer since DATE to your request",
    // in the order checked.
    QStringList news() const { return news_; }
    // The partners whose loss in this run is none, their agreement having ended.
    QStringList endedLosses() const { return endedLosses_; }

private:
    QString unanswered(const PartnerVerdict& verdict) const;
    bool firstUnanswered(const PartnerVerdict& verdict, const QDate& before) const;

    QHash<PartnerKey, AgreementDates> dates_;
    QHash<PartnerKey, QDateTime> lastAsked_;
    QHash<PartnerKey, std::optional<AgreedLink>> agreed_;    // partners noted, not yet judged
    QString defaultCode_;                                    // the default code last read
    std::optional<std::optional<AgreedLink>> defaultAgreed_; // ... and its link, once read
    int answerDays_ = 14;
    QDate today_;
    QStringList news_;
    QStringList endedLosses_;
};

} // namespace Quorvane
