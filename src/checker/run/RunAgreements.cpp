#include "checker/run/RunAgreements.h"

#include "store/history/AgreementTerm.h"
#include "store/history/PartnerEvents.h"
#include "store/settings/AgreementSettings.h"
#include "store/table/PartnerTable.h"
#include "text/Today.h"

namespace Quorvane {

using namespace Qt::StringLiterals;

namespace {

PartnerKey keyOf(const PartnerVerdict& verdict)
{
    return {verdict.name, verdict.record.twin};
}

} // namespace

void RunAgreements::begin(PartnerTable& table)
{
    today_ = Today::date();
    answerDays_ = AgreementSettings::answerDays(table.folder());
    dates_ = PartnerAgreements(table.connection()).all();
    // Events come oldest first: the last one kept is the latest request.
    for (const PartnerEvents::Event& event : PartnerEvents(table.connection()).since({}, {})) {
        if (event.kind == PartnerEvents::Kind::Asked)
            lastAsked_.insert(event.partner, event.happened);
    }
}

void RunAgreements::note(const PartnerToCheck& partner)
{
    std::optional<AgreedLink> agreed = AgreedLink::of(partner.longCheck);
    if (!agreed) {
        // Most partners without a code of their own share the default: it is read once.
        if (!defaultAgreed_ || defaultCode_ != partner.defaultLongCheck) {
            defaultCode_ = partner.defaultLongCheck;
            defaultAgreed_ = AgreedLink::of(defaultCode_);
        }
        agreed = *defaultAgreed_;
    }
    agreed_.insert({partner.name, partner.record.twin}, agreed);
}

void RunAgreements::judge(QList<PartnerVerdict>& verdicts)
{
    for (PartnerVerdict& verdict : verdicts) {
        const PartnerKey key = keyOf(verdict);
        verdict.agreement = LinkAgreement::compare(agreed_.take(key), verdict.link);
        const AgreementDates dates = dates_.value(key);
        verdict.agreementTerm = AgreementTerm::words(dates, today_);
        verdict.agreementEnded = AgreementTerm::ended(dates, today_);
    }
}

void RunAgreements::tell(QList<PartnerVerdict>& verdicts)
{
    for (PartnerVerdict& verdict : verdicts) {
        const PartnerKey key = keyOf(verdict);
        const QDate before = verdict.previousChecked.toLocalTime().date();
        const QString term = AgreementTerm::news(dates_.value(key), before, today_);
        if (!term.isEmpty())
            news_.append(verdict.name + u": "_s + term);
        if (verdict.agreementEnded && verdict.newlyLost) {
            verdict.newlyLost = false;
            endedLosses_.append(verdict.name);
        }
        if (verdict.agreementEnded)
            continue;
        verdict.unanswered = unanswered(verdict);
        if (!verdict.unanswered.isEmpty() && firstUnanswered(verdict, before))
            news_.append(verdict.name + u": "_s + verdict.unanswered);
    }
}

// A request is unanswered while the link has been missing since before it was sent, once the
// days for its answer have gone by.
QString RunAgreements::unanswered(const PartnerVerdict& verdict) const
{
    const auto asked = lastAsked_.constFind(keyOf(verdict));
    if (asked == lastAsked_.cend() || !verdict.lostSince.isValid() || verdict.lostSince > *asked)
        return {};
    const QDate sent = asked->toLocalTime().date();
    if (sent.addDays(answerDays_) > today_)
        return {};
    return u"no answer since %1 to your request"_s.arg(sent.toString(Qt::ISODate));
}

// Told once: by the first check on or after the day its answer was due.
bool RunAgreements::firstUnanswered(const PartnerVerdict& verdict, const QDate& before) const
{
    const QDate due = lastAsked_.value(keyOf(verdict)).toLocalTime().date().addDays(answerDays_);
    return !before.isValid() || before < due;
}

} // namespace Quorvane
