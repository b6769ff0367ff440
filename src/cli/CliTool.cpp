#include "cli/CliTool.h"

#include "checker/CheckRun.h"
#include "cli/CliRunSteps.h"
#include "store/PartnerCsv.h"
#include "store/PartnerTable.h"
#include "store/TableFile.h"

#include <QCommandLineParser>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace Quorvane {

using namespace Qt::StringLiterals;

namespace {
const QString kUsage
        = u"Usage: quorvane-cli [--dir DIR] <command> [options]\n"
          u"Commands:\n"
          u"  init                       create the empty partner table\n"
          u"  list [--format text|csv|json]  list the partners in name order\n"
          u"  import FILE.csv            add the partners of a CSV file (all or nothing)\n"
          u"  export FILE.csv            write every partner to a CSV file\n"
          u"  check [--no-crunch] [--name NAME] [--format text|json] [--jobs N]\n"
          u"                             check the partners' pages; exit 0 when every checked\n"
          u"                             partner's link was found, 1 when any was not\n"_s;
} // namespace

CliTool::CliTool(FILE* out, FILE* err)
    : out_(out)
    , err_(err)
{
}

int CliTool::run(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption dir(u"dir"_s, u"Folder of the partner table."_s, u"DIR"_s);
    const QCommandLineOption format(u"format"_s, u"Output format."_s, u"FORMAT"_s, u"text"_s);
    const QCommandLineOption help({u"h"_s, u"help"_s}, u"Show this help."_s);
    const QCommandLineOption noCrunch(u"no-crunch"_s, u"Compare blanks and tags too."_s);
    const QCommandLineOption name(u"name"_s, u"Check only this partner."_s, u"NAME"_s);
    const QCommandLineOption jobs(u"jobs"_s, u"Fetches in flight at once."_s, u"N"_s,
                                  QString::number(CheckRun::kDefaultJobs));
    parser.addOptions({dir, format, help, noCrunch, name, jobs});
    if (!parser.parse(arguments))
        return fail(parser.errorText() + u'\n' + kUsage);
    if (parser.isSet(help)) {
        print(out_, kUsage.toUtf8());
        return Success;
    }
    if (parser.isSet(dir))
        folder_ = parser.value(dir);

    const QStringList args = parser.positionalArguments();
    const QString command = args.value(0);
    try {
        if (command == u"init"_s && args.size() == 1)
            return init();
        if (command == u"list"_s && args.size() == 1)
            return list(parser.value(format));
        if (command == u"import"_s && args.size() == 2)
            return importCsv(args.at(1));
        if (command == u"export"_s && args.size() == 2)
            return exportCsv(args.at(1));
        if (command == u"check"_s && args.size() == 1) {
            bool numeric = false;
            const int jobCount = parser.value(jobs).toInt(&numeric);
            if (!numeric || jobCount < 1 || jobCount > 64)
                return fail(u"--jobs takes a number from 1 to 64"_s);
            return check(!parser.isSet(noCrunch),
                         parser.isSet(name) ? std::optional(parser.value(name)) : std::nullopt,
                         parser.value(format), jobCount);
        }
    } catch (const std::exception& error) {
        return fail(QString::fromUtf8(error.what()));
    }
    return fail(kUsage);
}

int CliTool::init()
{
    TableFile::create(folder_);
    print(out_, (u"Created %1\n"_s.arg(TableFile::path(folder_))).toUtf8());
    return Success;
}

int CliTool::list(const QString& format)
{
    if (format == u"csv"_s) {
        print(out_, PartnerCsv::exportFrom(folder_));
        return Success;
    }
    if (format != u"text"_s && format != u"json"_s)
        return fail(u"Unknown format '%1': use text, csv or json"_s.arg(format));
    PartnerTable table(folder_);
    table.open();
    QJsonArray partners;
    QByteArray text;
    for (table.first(); !table.eof(); table.next()) {
        QJsonObject partner;
        QStringList columns;
        for (const FieldSchema& field : table.fields()) {
            const QString value = table.fieldByName(field.name).text();
            partner.insert(field.name, value);
            if (field.name == u"Name"_s || field.name == u"URL"_s || field.name == u"LastFound"_s)
                columns.append(value);
        }
        partners.append(partner);
        text += columns.join(u'\t').toUtf8() + '\n';
    }
    print(out_,
          format == u"json"_s ? QJsonDocument(partners).toJson(QJsonDocument::Indented) : text);
    return Success;
}

int CliTool::importCsv(const QString& file)
{
    QFile input(file);
    if (!input.open(QIODevice::ReadOnly))
        return fail(u"Cannot open file %1"_s.arg(file));
    const int added = PartnerCsv::importInto(folder_, input.readAll());
    print(out_, (u"Imported %1 partners\n"_s.arg(added)).toUtf8());
    return Success;
}

int CliTool::exportCsv(const QString& file)
{
    const QByteArray bytes = PartnerCsv::exportFrom(folder_);
    QSaveFile output(file);
    if (!output.open(QIODevice::WriteOnly) || output.write(bytes) != bytes.size()
        || !output.commit())
        return fail(u"Cannot create file %1"_s.arg(file));
    return Success;
}

int CliTool::check(bool crunch, const std::optional<QString>& name, const QString& format, int jobs)
{
    if (format != u"text"_s && format != u"json"_s)
        return fail(u"Unknown format '%1': use text or json"_s.arg(format));
    PartnerTable table(folder_);
    table.open();
    if (name && !table.findKey(*name))
        return fail(u"No partner is named '%1'"_s.arg(*name));
    CliRunSteps steps(table, crunch,
                      format == u"json"_s ? CliRunSteps::Format::Json : CliRunSteps::Format::Text,
                      out_, err_);
    CheckRun(steps, name.has_value(), jobs).execute();
    if (steps.failed())
        return UsageOrTableError;
    return steps.anyNotFound() ? NotFound : Success;
}

int CliTool::fail(const QString& message, int code)
{
    print(err_, (u"quorvane-cli: "_s + message.trimmed() + u'\n').toUtf8());
    return code;
}

void CliTool::print(FILE* stream, const QByteArray& bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

} // namespace Quorvane
