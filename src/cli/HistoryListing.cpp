#include "cli/HistoryListing.h"

#include "checker/page/LinkReport.h"
#include "cli/StreamWrite.h"
#include "store/csv/PartnerCsv.h"
#include "store/history/CheckHistory.h"
#include "store/history/PartnerEvents.h"
#include "store/history/TradeBalance.h"
#include "store/table/SqlConnection.h"
#include "store/table/TableFile.h"
#include "text/QvError.h"
#include "text/VisibleText.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace Quorvane {

using namespace Qt::StringLiterals;

namespace HistoryListing {

namespace {
QString localTime(const QDateTime& moment)
{
    return moment.toLocalTime().toString(u"yyyy-MM-dd HH:mm:ss"_s);
}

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

QByteArray textLine(const HistoryEntry& entry)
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

QByteArray jsonLine(const HistoryEntry& entry)
{
    const QJsonValue null(QJsonValue::Null);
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
    history.visit(name, moment, [&](const HistoryEntry& entry) {
        writeEventsUntil(entry.checked);
        StreamWrite::write(out,
                           format == Format::Text          ? textLine(entry)
                                   : format == Format::Csv ? csvLine(entry)
                                                           : jsonLine(entry));
        ++listed;
        return true;
    });
    writeEventsUntil({});
    StreamWrite::flush(out);
    return listed;
}

QDateTime since(const QString& text)
{
    const QDate date = QDate::fromString(text, Qt::ISODate);
    if (date.isValid() && text.size() == 10)
        return date.startOfDay();
    if (!text.contains(u'T'))
        return {};
    return QDateTime::fromString(text, Qt::ISODate);
}

} // namespace HistoryListing

} // namespace Quorvane
