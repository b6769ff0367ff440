#include "cli/commands/ListCommand.h"

#include "cli/DamageAdvice.h"
#include "cli/StreamWrite.h"
#include "cli/ToolStreams.h"
#include "cli/commands/Invocation.h"
#include "store/csv/PartnerCsv.h"
#include "store/table/FieldNames.h"
#include "store/table/PartnerTable.h"
#include "text/VisibleText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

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
    int lines = 0;
    PartnerCsv::exportTo(call.folder(), [out, &lines](const QByteArray& line) {
        StreamWrite::write(out, line);
        ++lines;
    });
    StreamWrite::flush(out);
    if (lines <= 1) // the header row alone
        call.streams().fail(noPartnersYet(call.folder()));
}

void ListCommand::listTable(const Invocation& call, bool json)
{
    PartnerTable table(call.folder());
    table.open();
    QJsonArray partners;
    QByteArray text;
    for (table.first(); !table.eof(); table.next()) {
        QJsonObject partner;
        QStringList columns;
        for (const FieldSchema& field : table.fields()) {
            const QString value = table.fieldByName(field.name).text();
            partner.insert(field.name, value);
            if (field.name == FieldName::Name || field.name == FieldName::URL
                || field.name == FieldName::LastFound)
                columns.append(visibleText(value));
        }
        partners.append(partner);
        text += columns.join(u'\t').toUtf8() + '\n';
    }
    call.streams().print(json ? QJsonDocument(partners).toJson(QJsonDocument::Indented) : text);
    if (partners.isEmpty())
        call.streams().fail(noPartnersYet(call.folder()));
}

} // namespace Quorvane
