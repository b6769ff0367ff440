#pragma once

#include "store/history/PartnerAgreements.h"

#include <QDate>
#include <QString>

namespace Quorvane {

// Where a partner's agreement stands on a day, and what is to be told of it: a warning 7 days
// and again 2 days before its last day, and its end the day after. Once it has ended, a missing
// link is no longer a loss.
class AgreementTerm
{
public:
    static constexpr int kFirstWarning = 7;
    static constexpr int kLastWarning = 2;

    enum class Stage {
        Open,     // no end date
        Running,  // more than kFirstWarning days left
        EndsSoon, // kFirstWarning days or fewer left, the last day included
        Ended     // past its last day
    };

    static Stage stage(const AgreementDates& dates, const QDate& today);
    static bool ended(const AgreementDates& dates, const QDate& today)
    {
        return stage(dates, today) == Stage::Ended;
    }
    // What the report and the check say of it: "agreement ends on 2027-01-11, in 7 days",
    // "agreement ends today", "agreement ended on 2027-01-11"; empty while it runs or has no end.
    static QString words(const AgreementDates& dates, const QDate& today);
    // What a check on today tells that the check before it (on the day before; invalid when
    // there was none) did not: the last of the warning days and the end that fell after before
    // and on or before today, in words; empty when no such day fell in between.
    static QString news(const AgreementDates& dates, const QDate& before, const QDate& today);
};

} // namespace Quorvane
