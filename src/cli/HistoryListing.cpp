#include "cli/HistoryListing.h"

#include "checker/LinkReport.h"
#include "cli/StreamWrite.h"
#include "store/CheckHistory.h"
#include "store/PartnerCsv.h"
#include "store/SqlConnection.h"
#include "store/TableFile.h"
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
    if (!entry.link.isEmpty())
        line += u"\tlink: "_s + LinkReport::fromJson(linkOf(entry)).word();
    return line.toUtf8() + '\n';
}

QByteArray csvLine(const HistoryEntry& entry)
{
    return PartnerCsv::row(
            {entry.name, CheckHistory::timeText(entry.checked),
             QString::number(Status::toInt(entry.status)), Status::meaningOf(entry.status),
             entry.reason,
             entry.link.isEmpty() ? QString() : LinkReport::fromJson(linkOf(entry)).word()});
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
    };
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}
} // namespace

void write(const QString& folder, const QString& name, const QDateTime& moment, Format format,
           FILE* out)
{
    CheckHistory history(folder, CheckHistory::Mode::Read);
    // A name that is nobody's is most likely mistyped: said, rather than an empty listing.
    if (!name.isEmpty() && !history.standing(name).everChecked() && !hasPartner(folder, name))
        throw QvError(
                u"No partner is named '%1', and no checks are kept under that name"_s.arg(name));
    if (format == Format::Csv)
        StreamWrite::write(out,
                           PartnerCsv::row({u"Name"_s, u"Checked"_s, u"Status"_s, u"Meaning"_s,
                                            u"Reason"_s, u"Link"_s}));
    history.visit(name, moment, [format, out](const HistoryEntry& entry) {
        StreamWrite::write(out,
                           format == Format::Text          ? textLine(entry)
                                   : format == Format::Csv ? csvLine(entry)
                                                           : jsonLine(entry));
        return true;
    });
    StreamWrite::flush(out);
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
