#include "cli/CliRun.h"
#include "store/table/ShareFiles.h"
#include "text/StatusCode.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace Quorvane;

using namespace Qt::StringLiterals;

// The tool's help, its manual page's STATUS section (tests/shell/man-lint.sh) and the help
// window's summary of the tool all say what the tool's own tables say.
namespace {

// The lines of a help text from the one starting with heading up to the next empty line.
QStringList section(const QString& text, const QString& heading)
{
    const qsizetype start = text.indexOf(u'\n' + heading);
    if (start < 0)
        return {};
    const qsizetype end = text.indexOf(u"\n\n"_s, start + 1);
    return text.mid(start + 1, end < 0 ? -1 : end - start - 1).split(u'\n', Qt::SkipEmptyParts);
}

// "  N  meaning" per status, as a help lists them.
QStringList statusLines(const QString& help)
{
    QStringList lines = section(help, u"Status"_s);
    if (!lines.isEmpty())
        lines.removeFirst();
    return lines;
}

QStringList expectedStatusLines()
{
    QStringList lines;
    for (const StatusInfo& status : Status::kTable)
        lines.append(u"  %1  %2"_s.arg(Status::toInt(status.code)).arg(status.meaning));
    return lines;
}

// The help window's part about the tool, as the file holds it.
QString helpWindowToolPart()
{
    QFile file(ShareFiles::find(u"QV.html"_s));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString html = QString::fromUtf8(file.readAll());
    const qsizetype start = html.indexOf(u"name=\"cli\""_s);
    if (start < 0)
        return {};
    return html.mid(start, html.indexOf(u"<hr"_s, start) - start);
}
} // namespace

TEST(ToolSummary, EveryHelpThatShowsStatusesListsTheStatusTableInOrder)
{
    for (const QStringList& arguments :
         {QStringList{u"--help"_s}, {u"check"_s, u"--help"_s}, {u"history"_s, u"--help"_s}}) {
        const CliRun run = CliRun::of(arguments);
        ASSERT_EQ(run.exitCode, 0);
        EXPECT_EQ(statusLines(QString::fromUtf8(run.out)), expectedStatusLines())
                << arguments.join(u' ').toStdString();
    }
}

TEST(ToolSummary, TheHelpWindowNamesEveryCommandAndOptionOfTheToolsUsage)
{
    const CliRun run = CliRun::of({u"--help"_s});
    ASSERT_EQ(run.exitCode, 0);
    const QString help = QString::fromUtf8(run.out);
    const QString window = helpWindowToolPart();
    ASSERT_FALSE(window.isEmpty()) << "no part about the tool in QV.html";
    const QString summary = window.mid(window.indexOf(u"<pre>"_s),
                                       window.indexOf(u"</pre>"_s) - window.indexOf(u"<pre>"_s));
    const QStringList usage = section(u'\n' + help, u"Usage:"_s);
    ASSERT_GE(usage.size(), 8) << help.toStdString();
    static const QRegularExpression command(u"\\[--dir DIR\\] ([a-z]+)"_s);
    static const QRegularExpression option(u"--[a-z-]+"_s);
    int options = 0;
    for (const QString& line : usage) {
        const QRegularExpressionMatch named = command.match(line);
        if (named.hasMatch()) {
            EXPECT_TRUE(summary.contains(u"quorvane-cli "_s + named.captured(1)))
                    << "the help window leaves out the command " << named.captured(1).toStdString();
        }
        for (const QRegularExpressionMatch& each : option.globalMatch(line)) {
            ++options;
            // --dir, --help and --version are the tool's own, told about in the text.
            const QString& where
                    = named.hasMatch() && each.captured() != u"--dir"_s ? summary : window;
            EXPECT_TRUE(where.contains(each.captured()))
                    << "the help window leaves out " << each.captured().toStdString() << " of '"
                    << line.toStdString() << "'";
        }
    }
    EXPECT_GE(options, 20);
}

TEST(ToolSummary, TheHelpWindowListsEveryStatusWithTheToolsWords)
{
    const QString window = helpWindowToolPart();
    for (const StatusInfo& status : Status::kTable)
        EXPECT_TRUE(window.contains(
                u"<tr><td>%1</td><td>%2"_s.arg(Status::toInt(status.code)).arg(status.meaning)))
                << Status::toInt(status.code) << " " << status.meaning.data();
}
