#include "cli/ReportSource.h"

#include "checker/FetchResult.h"
#include "store/CheckHistory.h"
#include "store/FieldNames.h"
#include "store/PartnerTable.h"

#include <QJsonDocument>

namespace Quorvane {

using namespace Qt::StringLiterals;

namespace ReportSource {

namespace {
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
    partner.url = url;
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
    if (!latest.link.isEmpty())
        partner.link = LinkReport::fromJson(QJsonDocument::fromJson(latest.link).object());
    partner.newlyLost = newlyLost(recent);
    if (standing.missing())
        partner.lostSince = standing.since;
    return partner;
}

QList<ReportPartner> partners(const QString& folder)
{
    PartnerTable table(folder);
    table.open();
    CheckHistory history(folder, CheckHistory::Mode::Read);
    QList<ReportPartner> partners;
    for (table.first(); !table.eof(); table.next()) {
        table.readCurrent();
        const QString name = table.fieldByName(FieldName::Name).text();
        partners.append(partner(name, table.fieldByName(FieldName::URL).text(),
                                history.recent(name, HtmlReport::kStripChecks),
                                history.standing(name)));
    }
    return partners;
}

} // namespace ReportSource

} // namespace Quorvane
