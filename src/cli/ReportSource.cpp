#include "cli/ReportSource.h"

#include "checker/fetch/FetchResult.h"
#include "checker/fetch/PartnerAddress.h"
#include "store/history/CheckHistory.h"
#include "store/history/PartnerEvents.h"
#include "store/table/FieldNames.h"
#include "store/table/PartnerTable.h"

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
    // The latest request for the link back of each partner that was asked.
    QHash<PartnerKey, QDateTime> asked;
    for (const PartnerEvents::Event& event : PartnerEvents(table.connection()).since({}, {})) {
        if (event.kind == PartnerEvents::Kind::Asked)
            asked.insert(event.partner, event.happened);
    }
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
    }
    return partners;
}

} // namespace ReportSource

} // namespace Quorvane
