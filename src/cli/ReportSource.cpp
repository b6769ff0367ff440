#include "cli/ReportSource.h"

#include "checker/fetch/FetchResult.h"
#include "checker/fetch/PartnerAddress.h"
#include "checker/page/AgreedLink.h"
#include "checker/page/LinkAgreement.h"
#include "store/history/AgreementTerm.h"
#include "store/history/CheckHistory.h"
#include "store/history/PartnerAgreements.h"
#include "store/history/PartnerEvents.h"
#include "store/history/PartnerRecord.h"
#include "store/settings/AgreementSettings.h"
#include "store/table/FieldNames.h"
#include "store/table/PartnerRules.h"
#include "store/table/PartnerTable.h"
#include "text/Today.h"

#include <QJsonDocument>

namespace Quorvane {

using namespace Qt::StringLiterals;

namespace ReportSource {

namespace {
// The URL field as the report shows it: a password written into it is masked.
QString shownField(const QString& url)
{
    const QByteArray field = url.toUtf8();
    if (field.contains("://"))
        return QString::fromUtf8(shownAddress(field));
    return QString::fromUtf8(shownAddress("http://" + field).mid(7));
}

ReportCheck checkOf(const HistoryEntry& entry)
{
    return {entry.checked, Status::isKnown(entry.status) ? entry.status : StatusCode::NotChecked,
            entry.found, entry.reason};
}

// Missing at the latest check, and present at the latest one before it that could be made.
bool newlyLost(const QList<HistoryEntry>& recent)
{
    if (recent.isEmpty() || recent.last().found != false)
        return false;
    for (qsizetype i = recent.size() - 2; i >= 0; --i) {
        if (recent.at(i).found)
            return *recent.at(i).found;
    }
    return false;
}

// What the report says of the partner's agreement: the latest link against the agreed one,
// the agreement's term, and the request left unanswered.
void addAgreement(ReportPartner& partner, const QString& preferredCode, const QString& defaultCode,
                  const AgreementDates& dates, int answerDays)
{
    const QDate today = Today::date();
    std::optional<AgreedLink> agreed = AgreedLink::of(preferredCode);
    if (!agreed)
        agreed = AgreedLink::of(defaultCode);
    if (partner.checked && partner.link.made)
        partner.agreementDifferences = LinkAgreement::compare(agreed, partner.link).differences();
    partner.agreementTerm = AgreementTerm::words(dates, today);
    partner.agreementEnded = AgreementTerm::ended(dates, today);
    // After its end, a missing link is no loss.
    if (partner.agreementEnded)
        partner.newlyLost = false;
    else if (partner.record && partner.lostSince.isValid())
        partner.unanswered = partner.record->unanswered(answerDays, today);
}
} // namespace

ReportPartner partner(const QString& name, const QString& url, const QList<HistoryEntry>& recent,
                      const HistoryStanding& standing)
{
    ReportPartner partner;
    partner.name = name;
    partner.url = shownField(url);
    for (const HistoryEntry& entry : recent)
        partner.recent.append(checkOf(entry));
    if (recent.isEmpty())
        return partner;
    const HistoryEntry& latest = recent.last();
    partner.checked = true;
    partner.code = checkOf(latest).code;
    partner.found = latest.found;
    partner.reason = latest.reason;
    // The reason is what the history keeps of a wall: its words say so.
    partner.blocked = !latest.found && isBlockedReason(latest.reason);
    partner.rendered = latest.rendered;
    if (!latest.link.isEmpty())
        partner.link = LinkReport::fromJson(QJsonDocument::fromJson(latest.link).object());
    partner.newlyLost = newlyLost(recent);
    if (standing.missing())
        partner.lostSince = standing.since;
    partner.balance = latest.balance;
    partner.knownBalance = standing.balance;
    partner.balanceSince = standing.balanceSince;
    partner.balanceBefore = latest.balanceBefore;
    return partner;
}

QList<ReportPartner> partners(const QString& folder)
{
    PartnerTable table(folder);
    table.open();
    CheckHistory history(folder, CheckHistory::Mode::Read);
    PartnerEvents events(table.connection());
    // The latest request for the link back of each partner that was asked.
    QHash<PartnerKey, QDateTime> asked;
    for (const PartnerEvents::Event& event : events.since({}, {})) {
        if (event.kind == PartnerEvents::Kind::Asked)
            asked.insert(event.partner, event.happened);
    }
    const QHash<PartnerKey, PartnerRecord> records
            = PartnerRecord::all(history, events, Today::now());
    const QHash<PartnerKey, AgreementDates> agreements
            = PartnerAgreements(table.connection()).all();
    const QString defaultCode = PartnerRules::defaultLongCheck(folder);
    const int answerDays = AgreementSettings::answerDays(folder);
    QList<ReportPartner> partners;
    QString previousName;
    int twin = 0;
    for (table.first(); !table.eof(); table.next()) {
        table.readCurrent();
        const QString name = table.fieldByName(FieldName::Name).text();
        // Partners of one name follow each other in name order; each has its own history.
        twin = !partners.isEmpty() && name == previousName ? twin + 1 : 0;
        previousName = name;
        partners.append(partner(name, table.fieldByName(FieldName::URL).text(),
                                history.recent(name, HtmlReport::kStripChecks, twin),
                                history.standing(name, twin)));
        if (const auto when = asked.constFind({name, twin}); when != asked.cend())
            partners.last().asked = PartnerEvents::askedWords(*when, history.standing(name, twin),
                                                              QDate::currentDate());
        if (const auto record = records.constFind({name, twin}); record != records.cend())
            partners.last().record = *record;
        addAgreement(partners.last(), table.fieldByName(FieldName::LongCheck).text(), defaultCode,
                     agreements.value({name, twin}), answerDays);
    }
    return partners;
}

} // namespace ReportSource

} // namespace Quorvane
