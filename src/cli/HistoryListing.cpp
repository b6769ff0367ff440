#include "cli/HistoryListing.h"

#include "checker/page/AgreedLink.h"
#include "checker/page/LinkAgreement.h"
#include "checker/page/LinkReport.h"
#include "cli/StreamWrite.h"
#include "store/csv/PartnerCsv.h"
#include "store/history/CheckHistory.h"
#include "store/history/PartnerEvents.h"
#include "store/history/PartnerRecord.h"
#include "store/history/TradeBalance.h"
#include "store/table/PartnerRules.h"
#include "store/table/SqlConnection.h"
#include "store/table/TableFile.h"
#include "text/QvError.h"
#include "text/Today.h"
#include "text/VisibleText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QSqlQuery>
#include <algorithm>

namespace Quorvane {

using namespace Qt::StringLiterals;

namespace HistoryListing {

namespace {
QString localTime(const QDateTime& moment)
{
    return moment.toLocalTime().toString(u"yyyy-MM-dd HH:mm:ss"_s);
}

// Bytes that are not a JSON object give an empty object here, not an error, because QJsonDocument
// turns unparsable input into a null document.
QJsonObject linkOf(const HistoryEntry& entry)
{
    return QJsonDocument::fromJson(entry.link).object();
}

// The link column of a text line: the report's word, why a hidden link is hidden, what robots.txt
// says, a dead target, and where the link stands among the page's outbound links ("hidden
// (display:none on <div>), link 3 of 12 outbound", "robots (blocked by robots.txt (Disallow:
// /links/))", "dead (target dead (HTTP 404 Not Found): http://me.example/old)").
QString linkWords(const LinkReport& report)
{
    QString words = report.word();
    // The details need at least one counted link, and a noindex report leaves out the hiding
    // reason even when one is set. Several suffixes can follow one another, always in the order
    // hidden, robots, dead target, placing.
    if (!report.hidden.isEmpty() && report.count > 0 && !report.noindex)
        words += u" (%1)"_s.arg(visibleText(report.hidden));
    if (!report.robots.isEmpty() && report.count > 0)
        words += u" (%1)"_s.arg(visibleText(report.robots));
    if (!report.targetDead.isEmpty() && report.count > 0)
        words += u" (target dead (%1): %2)"_s.arg(visibleText(report.targetDead),
                                                  visibleText(report.target));
    if (report.position > 0)
        words += u", "_s + report.placing();
    return words;
}

bool hasPartner(const QString& folder, const QString& name)
{
    SqlConnection connection(TableFile::existingPath(folder));
    return connection.column(u"SELECT COUNT(*) FROM Pellora WHERE Name = ?"_s, {name})
                   .value(0)
                   .toInt()
            > 0;
}

// What the listing tells of each partner beside its checks: the link agreed with it (from its
// preferred code, else the default one) and its record.
struct PartnerFacts {
    QHash<PartnerKey, std::optional<AgreedLink>> agreed;
    std::optional<AgreedLink> agreedByDefault; // for a partner deleted since its checks
    QHash<PartnerKey, PartnerRecord> records;

    // How the entry's link differs from the agreed one ("wrong anchor", "nofollow added");
    // nothing when the entry has no link report.
    std::optional<QStringList> agreement(const HistoryEntry& entry) const
    {
        if (entry.link.isEmpty())
            return std::nullopt;
        const auto found = agreed.constFind(entry.key());
        return LinkAgreement::compare(found == agreed.cend() ? agreedByDefault : *found,
                                      LinkReport::fromJson(linkOf(entry)))
                .differences();
    }
};

PartnerFacts factsOf(const QString& folder, CheckHistory& history, const QString& name)
{
    PartnerFacts facts;
    SqlConnection connection(TableFile::existingPath(folder));
    facts.agreedByDefault = AgreedLink::of(PartnerRules::defaultLongCheck(folder));
    // One name's partners through the name's index, every partner otherwise.
    QSqlQuery rows = name.isEmpty()
            ? connection.exec(u"SELECT Name, LongCheck FROM Pellora ORDER BY Name, rowid"_s)
            : connection.exec(
                    u"SELECT Name, LongCheck FROM Pellora WHERE Name = ? ORDER BY rowid"_s, {name});
    PartnerKey previous{{}, -1};
    while (rows.next()) {
        const QString partner = rows.value(0).toString();
        // Partners of one name follow each other in name order, each its own twin.
        previous = {partner, partner == previous.name ? previous.twin + 1 : 0};
        std::optional<AgreedLink> agreed = AgreedLink::of(rows.value(1).toString());
        facts.agreed.insert(previous, agreed ? agreed : facts.agreedByDefault);
    }
    SqlConnection::requireNoError(rows);
    rows.finish();
    PartnerEvents events(connection);
    if (name.isEmpty()) {
        facts.records = PartnerRecord::all(history, events, Today::now());
    } else {
        QSet<int> twins;
        history.visit(name, {}, [&](const HistoryEntry& entry) {
            twins.insert(entry.twin);
            return true;
        });
        for (const int twin : std::as_const(twins))
            facts.records.insert({name, twin},
                                 PartnerRecord::of(history, events, {name, twin}, Today::now()));
    }
    return facts;
}

// "record\tNAME\tfound at 80 % of its checks in 90 days; lost 2 time(s); at most 5 day(s)
// without the link; 1 of 2 request(s) for the link back answered"
QByteArray recordLine(const PartnerKey& key, const PartnerRecord& record)
{
    QStringList words;
    if (const QString line = record.line(); !line.isEmpty())
        words.append(line);
    else
        words.append(u"no check in %1 days could read the page"_s.arg(PartnerRecord::kRecentDays));
    const QList<PartnerRecord::Request> requests = record.requests();
    if (!requests.isEmpty()) {
        const auto answered = std::count_if(requests.cbegin(), requests.cend(),
                                            [](const auto& request) { return request.backAfter; });
        words.append(u"%1 of %2 request(s) for the link back answered"_s.arg(answered).arg(
                requests.size()));
    }
    QString name = visibleText(key.name);
    if (key.twin > 0)
        name += u" (%1)"_s.arg(key.twin + 1);
    return (u"record\t"_s + name + u'\t' + words.join(u"; "_s)).toUtf8() + '\n';
}

QByteArray textLine(const HistoryEntry& entry, const PartnerFacts& facts)
{
    QString line = localTime(entry.checked) + u'	' + visibleText(entry.name) + u'	'
            + QString::number(Status::toInt(entry.status)) + u'	' + Status::meaningOf(entry.status);
    if (!entry.reason.isEmpty() && !Status::meaningSays(entry.status, entry.reason))
        line += u": "_s + visibleText(entry.reason);
    if (entry.confirmed)
        line += u" (confirmed by a second fetch)"_s;
    if (entry.rendered)
        line += u" (after the page's scripts ran)"_s;
    QStringList changes;
    if (!entry.link.isEmpty()) {
        const LinkReport report = LinkReport::fromJson(linkOf(entry));
        line += u"\tlink: "_s + linkWords(report);
        changes = report.changes;
    }
    if (const std::optional<QStringList> agreement = facts.agreement(entry);
        agreement && !agreement->isEmpty())
        line += u"\tagreement: "_s + visibleText(agreement->join(u"; "_s));
    if (!entry.balance.isEmpty())
        line += u"\tbalance: "_s + visibleText(entry.balance);
    if (!entry.balanceBefore.isEmpty())
        changes.append(TradeBalance::change(entry.balanceBefore, entry.balance));
    if (!changes.isEmpty())
        line += u"\tchanged: "_s + visibleText(changes.join(u"; "_s));
    return line.toUtf8() + '\n';
}

// A move of the partner's page or a request for the link back, as a line among the checks.
QByteArray eventLine(const PartnerEvents::Event& event, CheckHistory& history)
{
    QString line = localTime(event.happened) + u'	' + visibleText(event.partner.name) + u'	';
    if (event.kind == PartnerEvents::Kind::Moved)
        line += u"moved from %1 to %2"_s.arg(visibleText(event.before), visibleText(event.after));
    else
        line += PartnerEvents::askedWords(event.happened,
                                          history.standing(event.partner.name, event.partner.twin),
                                          QDate::currentDate());
    return line.toUtf8() + '\n';
}

QByteArray csvLine(const HistoryEntry& entry)
{
    return PartnerCsv::row(
            {entry.name, CheckHistory::timeText(entry.checked),
             QString::number(Status::toInt(entry.status)), Status::meaningOf(entry.status),
             entry.reason,
             entry.link.isEmpty() ? QString() : LinkReport::fromJson(linkOf(entry)).word(),
             entry.balance});
}

QByteArray jsonLine(const HistoryEntry& entry, const PartnerFacts& facts)
{
    const QJsonValue null(QJsonValue::Null);
    const std::optional<QStringList> agreement = facts.agreement(entry);
    const QJsonObject object{
            {u"name"_s, entry.name},
            {u"checked"_s, CheckHistory::timeText(entry.checked)},
            {u"status"_s, Status::toInt(entry.status)},
            {u"status_text"_s, Status::meaningOf(entry.status)},
            {u"found"_s, entry.found ? QJsonValue(*entry.found) : null},
            {u"error"_s, entry.reason.isEmpty() ? null : QJsonValue(entry.reason)},
            {u"link"_s, entry.link.isEmpty() ? null : QJsonValue(linkOf(entry))},
            {u"confirmed"_s, entry.confirmed},
            {u"rendered"_s, entry.rendered},
            {u"my_link"_s, entry.myLink.isEmpty() ? null : QJsonValue(entry.myLink)},
            {u"balance"_s, entry.balance.isEmpty() ? null : QJsonValue(entry.balance)},
            {u"balance_before"_s,
             entry.balanceBefore.isEmpty() ? null : QJsonValue(entry.balanceBefore)},
            {u"agreement"_s, agreement ? QJsonValue(QJsonArray::fromStringList(*agreement)) : null},
            {u"record"_s, facts.records.value(entry.key()).toJson()},
    };
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}
} // namespace

int write(const QString& folder, const QString& name, const QDateTime& moment, Format format,
          FILE* out)
{
    int listed = 0;
    CheckHistory history(folder, CheckHistory::Mode::Read);
    // A name that is nobody's is most likely mistyped: said, rather than an empty listing.
    if (!name.isEmpty() && !history.standing(name).everChecked() && !hasPartner(folder, name))
        throw QvError(
                u"No partner is named '%1', and no checks are kept under that name"_s.arg(name));
    if (format == Format::Csv)
        StreamWrite::write(out,
                           PartnerCsv::row({u"Name"_s, u"Checked"_s, u"Status"_s, u"Meaning"_s,
                                            u"Reason"_s, u"Link"_s, u"Balance"_s}));
    // The text shows the moves and requests for the link back among the checks, in time order.
    QList<PartnerEvents::Event> events;
    if (format == Format::Text) {
        SqlConnection connection(TableFile::existingPath(folder));
        events = PartnerEvents(connection).since(name, moment);
    }
    qsizetype nextEvent = 0;
    const auto writeEventsUntil = [&](const QDateTime& until) {
        for (; nextEvent < events.size()
             && (!until.isValid() || events.at(nextEvent).happened <= until);
             ++nextEvent)
            StreamWrite::write(out, eventLine(events.at(nextEvent), history));
    };
    const PartnerFacts facts
            = format == Format::Csv ? PartnerFacts() : factsOf(folder, history, name);
    // The partners listed, in the order of their first check listed, for their records.
    QList<PartnerKey> listedPartners;
    QSet<PartnerKey> seen;
    history.visit(name, moment, [&](const HistoryEntry& entry) {
        writeEventsUntil(entry.checked);
        StreamWrite::write(out,
                           format == Format::Text          ? textLine(entry, facts)
                                   : format == Format::Csv ? csvLine(entry)
                                                           : jsonLine(entry, facts));
        if (!seen.contains(entry.key())) {
            seen.insert(entry.key());
            listedPartners.append(entry.key());
        }
        ++listed;
        return true;
    });
    writeEventsUntil({});
    if (format == Format::Text) {
        for (const PartnerKey& key : std::as_const(listedPartners))
            StreamWrite::write(out, recordLine(key, facts.records.value(key)));
    }
    StreamWrite::flush(out);
    return listed;
}

QDateTime since(const QString& text)
{
    const QDate date = QDate::fromString(text, Qt::ISODate);
    // Qt's ISO date parser also accepts a longer text that begins with a date. Without the length
    // test, 2024-05-01T10:30 would be taken as midnight of that day.
    if (date.isValid() && text.size() == 10)
        return date.startOfDay();
    if (!text.contains(u'T'))
        return {};
    return QDateTime::fromString(text, Qt::ISODate);
}

} // namespace HistoryListing

} // namespace Quorvane
