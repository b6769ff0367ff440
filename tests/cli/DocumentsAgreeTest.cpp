#include "checker/page/LinkReport.h"
#include "cli/commands/CommandTable.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace Quorvane;

using namespace Qt::StringLiterals;

// The README and the manual page list what the tool itself defines in one place: every command
// with every option of its table, and every word of the link report's column.
namespace {

QString sourceFile(const QString& path)
{
    QFile file(QStringLiteral(QV_SOURCE_SHARE_DIR) + u"/../"_s + path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return QString::fromUtf8(file.readAll());
}

// The README's synopsis of the tool: the indented block under its heading.
QString readmeSynopsis()
{
    const QString readme = sourceFile(u"README.md"_s);
    const qsizetype start = readme.indexOf(u"## The command-line tool"_s);
    const qsizetype end = readme.indexOf(u"\n\n"_s, readme.indexOf(u"    quorvane-cli"_s, start));
    return readme.mid(start, end - start);
}

// The synopsis of one command: from its line to the next command's.
QString synopsisOf(const QString& synopsis, const QString& command)
{
    const QString head = u"quorvane-cli [--dir DIR] %1"_s.arg(command);
    const qsizetype start = synopsis.indexOf(head + u' ') >= 0 ? synopsis.indexOf(head + u' ')
                                                               : synopsis.indexOf(head + u'\n');
    if (start < 0)
        return {};
    const qsizetype next = synopsis.indexOf(u"quorvane-cli [--dir DIR]"_s, start + head.size());
    return synopsis.mid(start, next < 0 ? -1 : next - start);
}

TEST(DocumentsAgree, TheReadmesSynopsisNamesEveryCommandWithEveryOption)
{
    const QString synopsis = readmeSynopsis();
    const CommandTable table;
    for (const auto& command : table.commands()) {
        const QString line = synopsisOf(synopsis, command->name());
        ASSERT_FALSE(line.isEmpty()) << command->name().toStdString() << " missing in\n"
                                     << synopsis.toStdString();
        for (const CommandOption& option : command->options())
            EXPECT_TRUE(line.contains(u"--"_s + option.name))
                    << command->name().toStdString() << " --" << option.name.toStdString()
                    << " missing in\n"
                    << line.toStdString();
    }
}

TEST(DocumentsAgree, TheReadmeAndTheManualListEveryLinkWord)
{
    const QStringList words = LinkReport::words();
    // The README's column, written `link: a|b|...`, perhaps over two lines.
    QString readme = sourceFile(u"README.md"_s);
    const QRegularExpression column(u"`link: ([a-z|\\n]+)`"_s);
    const QRegularExpressionMatch match = column.match(readme);
    ASSERT_TRUE(match.hasMatch());
    QStringList listed = match.captured(1).remove(u'\n').split(u'|');
    listed.sort();
    QStringList wanted = words;
    wanted.sort();
    EXPECT_EQ(listed, wanted);

    // The manual's paragraph on the column, each word set in bold.
    const QString manual = sourceFile(u"share/man/quorvane-cli.1.in"_s);
    const qsizetype start = manual.indexOf(u"Text output then ends each line with a column"_s);
    const qsizetype end = manual.indexOf(u"JSON output adds an object"_s, start);
    ASSERT_GE(start, 0);
    ASSERT_GT(end, start);
    const QString paragraph = manual.mid(start, end - start);
    for (const QString& word : words) {
        const QRegularExpression bold(u"^\\.BR? (\"link: )?%1\"?( ,|$|;| \\(|,)"_s.arg(word),
                                      QRegularExpression::MultilineOption);
        EXPECT_TRUE(bold.match(paragraph).hasMatch()) << word.toStdString() << " missing in\n"
                                                      << paragraph.toStdString();
    }
}

// Every word the column shows is one the documents list: the column is made from the words.
TEST(DocumentsAgree, TheColumnShowsOnlyListedWords)
{
    const QStringList words = LinkReport::words();
    LinkReport report;
    EXPECT_TRUE(words.contains(report.word())) << report.word().toStdString();
    report.cut = u"page cut after 8 MiB"_s;
    EXPECT_TRUE(words.contains(report.word())) << report.word().toStdString();
    report.count = 1;
    report.rel = QStringList{u"nofollow"_s, u"ugc"_s};
    for (const QString& part : report.word().split(u','))
        EXPECT_TRUE(words.contains(part)) << part.toStdString();
    report.rel.clear();
    report.targetDead = u"HTTP 404"_s;
    EXPECT_TRUE(words.contains(report.word())) << report.word().toStdString();
    report.noindex = true;
    EXPECT_TRUE(words.contains(report.word())) << report.word().toStdString();
}

} // namespace
