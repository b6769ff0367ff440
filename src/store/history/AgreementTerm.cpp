/*
 * Turns an agreement's end date and a given day into a stage, a phrase and a decision whether
 * there is something new to tell. The stage rests on the days left alone, and the phrase is chosen
 * by it. The news only picks the moment and leaves the wording to the phrase for today.
 */
#include "store/history/AgreementTerm.h"

namespace Quorvane {

using namespace Qt::StringLiterals;

AgreementTerm::Stage AgreementTerm::stage(const AgreementDates& dates, const QDate& today)
{
    if (!dates.ends.isValid())
        return Stage::Open;
    // Zero on the last day itself, which therefore still counts as ending soon; negative from the
    // day after.
    const qint64 left = today.daysTo(dates.ends);
    if (left < 0)
        return Stage::Ended;
    return left <= kFirstWarning ? Stage::EndsSoon : Stage::Running;
}

QString AgreementTerm::words(const AgreementDates& dates, const QDate& today)
{
    const QString end = dates.ends.toString(Qt::ISODate);
    switch (stage(dates, today)) {
    case Stage::Ended:
        return u"agreement ended on %1"_s.arg(end);
    case Stage::EndsSoon: {
        const qint64 left = today.daysTo(dates.ends);
        if (left == 0)
            return u"agreement ends today"_s;
        return u"agreement ends on %1, in %2 day%3"_s.arg(end).arg(left).arg(left == 1 ? QString()
                                                                                       : u"s"_s);
    }
    case Stage::Open:
    case Stage::Running:
        break;
    }
    return {};
}

QString AgreementTerm::news(const AgreementDates& dates, const QDate& before, const QDate& today)
{
    if (!dates.ends.isValid())
        return {};
    // The day of the previous check is excluded and today included, so consecutive checks tell
    // each day once.
    const auto fellBetween
            = [&](const QDate& day) { return day <= today && (!before.isValid() || day > before); };
    // The latest day first: a check that slept through both warnings tells only the end.
    for (const QDate& day : {dates.ends.addDays(1), dates.ends.addDays(-kLastWarning),
                             dates.ends.addDays(-kFirstWarning)}) {
        // The words describe today, not the day that was passed: with an end on 2027-01-11 and
        // checks on 01-03 and 01-05, the warning day 01-04 triggers "in 6 days".
        if (fellBetween(day))
            return words(dates, today);
    }
    return {};
}

} // namespace Quorvane
