#include "cli/commands/ListCommand.h"

#include "cli/DamageAdvice.h"
#include "cli/OutputFile.h"
#include "cli/StreamWrite.h"
#include "cli/ToolStreams.h"
#include "cli/commands/Invocation.h"
#include "store/csv/PartnerCsv.h"
#include "store/history/CheckHistory.h"
#include "store/history/PartnerEvents.h"
#include "store/history/PartnerRecord.h"
#include "store/table/FieldNames.h"
#include "store/table/PartnerRows.h"
#include "store/table/SqlConnection.h"
#include "store/table/TableFile.h"
#include "text/Today.h"
#include "text/VisibleText.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <unistd.h>

namespace Quorvane {

using namespace Qt::StringLiterals;

namespace {
const CommandOption kFormat = CommandOption::format({u"text"_s, u"csv"_s, u"json"_s});
} // namespace

ListCommand::ListCommand()
    : Command(u"list"_s, {}, u"list the partners in name order"_s,
              u"List the partners in name order. FORMAT text gives name, address and LastFound\n"
              u"separated by tabs; csv gives every field as the export writes it; json gives an\n"
              u"array of objects with every field."_s,
              {kFormat})
{
}

int ListCommand::execute(const Invocation& call)
{
    const QString format = call.value(kFormat);
    if (format == u"csv"_s) {
        listCsv(call);
        return Success;
    }
    if (format != u"text"_s && format != u"json"_s)
        return usageError(call, u"unknown format '%1': use text, csv or json"_s.arg(format));
    listTable(call, format == u"json"_s);
    return Success;
}

void ListCommand::listCsv(const Invocation& call)
{
    FILE* out = call.streams().out();
    // A terminal is shown the cells' control characters; a file or a pipe gets them as they are.
    const bool terminal = ::isatty(::fileno(out)) == 1;
    int lines = 0;
    PartnerCsv::exportTo(call.folder(), [out, terminal, &lines](const QByteArray& line) {
        StreamWrite::write(out, terminal ? OutputFile::terminalForm(line) : line);
        ++lines;
    });
    StreamWrite::flush(out);
    if (lines <= 1) // the header row alone
        call.streams().fail(noPartnersYet(call.folder()));
}

void ListCommand::listTable(const Invocation& call, bool json)
{
    // Streamed record by record from one query, so that a listing of any size holds one record.
    PartnerRows rows(call.folder(),
                     json ? QStringList()
                          : QStringList{FieldName::Name, FieldName::URL, FieldName::LastFound});
    FILE* out = call.streams().out();
    int nameField = -1;
    int urlField = -1;
    int lastFoundField = -1;
    for (int i = 0; i < rows.fields().size(); ++i) {
        const QString& name = rows.fields().at(i).name;
        if (name == FieldName::Name)
            nameField = i;
        else if (name == FieldName::URL)
            urlField = i;
        else if (name == FieldName::LastFound)
            lastFoundField = i;
    }
    int listed = 0;
    // JSON gives each partner's record from the history too, read in one walk beforehand.
    const QHash<PartnerKey, PartnerRecord> records
            = json ? recordsOf(call.folder()) : QHash<PartnerKey, PartnerRecord>();
    PartnerKey previous{{}, -1};
    if (json)
        StreamWrite::write(out, "[\n");
    while (rows.next()) {
        if (json) {
            // Partners of one name follow each other in name order, each its own twin.
            const QString name = rows.text(nameField);
            previous = {name, name == previous.name ? previous.twin + 1 : 0};
            StreamWrite::write(
                    out, (listed > 0 ? ",\n" : "") + jsonObject(rows, records.value(previous)));
        } else {
            QStringList columns;
            for (int field : {nameField, urlField, lastFoundField}) {
                if (field >= 0)
                    columns.append(visibleText(rows.text(field)));
            }
            StreamWrite::write(out, columns.join(u'\t').toUtf8() + '\n');
        }
        ++listed;
    }
    if (json)
        StreamWrite::write(out, listed > 0 ? "\n]\n" : "]\n");
    StreamWrite::flush(out);
    if (listed == 0)
        call.streams().fail(noPartnersYet(call.folder()));
}

QHash<PartnerKey, PartnerRecord> ListCommand::recordsOf(const QString& folder)
{
    CheckHistory history(folder, CheckHistory::Mode::Read);
    SqlConnection connection(TableFile::existingPath(folder));
    PartnerEvents events(connection);
    return PartnerRecord::all(history, events, Today::now());
}

QByteArray ListCommand::jsonObject(const PartnerRows& rows, const PartnerRecord& record)
{
    // As an element of an indented array: every line of the indented object four blanks in, the
    // last one without its line end.
    QJsonObject partner;
    for (int i = 0; i < rows.fields().size(); ++i)
        partner.insert(rows.fields().at(i).name, rows.text(i));
    partner.insert(u"record"_s, record.toJson());
    QByteArray object = QJsonDocument(partner).toJson(QJsonDocument::Indented);
    object.chop(1);
    return "    " + object.replace("\n", "\n    ");
}

} // namespace Quorvane
