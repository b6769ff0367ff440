#include "CliRun.h"

#include "fixtures/LoopbackHttpServer.h"
#include "store/history/CheckHistory.h"
#include "support/QtPrinters.h"
#include "support/TableSql.h"
#include "support/TestFolder.h"

#include <QDateTime>
#include <QDir>
#include <gtest/gtest.h>

using namespace Quorvane;

using namespace Qt::StringLiterals;

// A name with terminal escapes in it (a colour, a window title, a C1 control) goes through every
// text output meant for a terminal, and so do cells, folders and arguments that messages quote:
// each control character comes out written as \xHH, never raw. JSON escapes them by itself.
namespace {
const QString kEvil = u"Evil\x1b[31m red\x1b]0;title\x07\u009b1m"_s;
const QByteArray kEvilShown = "Evil\\x1b[31m red\\x1b]0;title\\x07\\x9b1m";
const QString kFolderMark = u"%FOLDER%"_s;

struct ControlCase {
    const char* name;
    QStringList arguments; // %FOLDER% stands for the test's folder
    bool onStandardError;  // where the text shows
    QByteArray shown;      // how it shows

    friend void PrintTo(const ControlCase& control, std::ostream* os) { *os << control.name; }
};

// The evil partner with a page that has its text, a history entry whose reason is evil too, a
// partner whose server sends an evil reason phrase (which no output may pass on raw), and CSV
// files with evil cells.
class CliControlCharacters : public ::testing::TestWithParam<ControlCase>
{
protected:
    void SetUp() override
    {
        folder.createTable();
        server.serve("/evil", LoopbackHttpServer::page("<p>Partner of Me Example</p>"));
        server.serve("/reason", LoopbackHttpServer::status("500 Oops\x1b]0;pwned\x07"));
        TableSql::addPartner(folder.path(), kEvil, QString::fromUtf8(server.partnerField("/evil")),
                             u"Me Example"_s);
        TableSql::addPartner(folder.path(), u"Reason"_s,
                             QString::fromUtf8(server.partnerField("/reason")), u"Me Example"_s);
        CheckHistory(folder.path(), CheckHistory::Mode::Write)
                .record({HistoryEntry{kEvil,
                                      QDateTime::currentDateTimeUtc(),
                                      StatusCode::MinimumMissing,
                                      std::nullopt,
                                      u"HTTP 500 \x1b[5mblink"_s,
                                      {}}});
        folder.writeFile(u"date.csv"_s, "Name,URL,ShortCheck,Added\r\na,a.example,a,\x1b[2J\r\n");
        folder.writeFile(u"header.csv"_s,
                         "Name,URL,ShortCheck,\x1b]0;x\x07\r\na,a.example,a,b\r\n");
        folder.writeFile(u"add.csv"_s,
                         "Name,URL,ShortCheck\r\n" + kEvil.toUtf8() + ",e.example,e\r\n");
        ASSERT_TRUE(QDir(folder.path()).mkdir(u"sub\x1b[31mred"_s));
    }

    TestFolder folder;
    LoopbackHttpServer server;
};

// Whether text holds a control character other than the line ends and tabs of the output's
// own lines and columns: a C0 control, DEL, or a C1 control in UTF-8.
bool holdsRawControl(const QByteArray& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const uchar c = uchar(text.at(i));
        if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7F)
            return true;
        if (c == 0xC2 && i + 1 < text.size() && uchar(text.at(i + 1)) >= 0x80
            && uchar(text.at(i + 1)) <= 0x9F)
            return true;
    }
    return false;
}
} // namespace

TEST_P(CliControlCharacters, AreWrittenOutVisibly)
{
    const ControlCase& control = GetParam();
    QStringList arguments{u"--dir"_s, folder.path()};
    for (const QString& argument : control.arguments)
        arguments.append(QString(argument).replace(kFolderMark, folder.path()));
    const CliRun run = CliRun::of(arguments);
    EXPECT_FALSE(holdsRawControl(run.out)) << run.out.toStdString();
    EXPECT_FALSE(holdsRawControl(run.err)) << run.err.toStdString();
    const QByteArray& shown = control.onStandardError ? run.err : run.out;
    EXPECT_TRUE(shown.contains(control.shown))
            << "expected " << control.shown.toStdString() << " in\n"
            << shown.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
        Outputs, CliControlCharacters,
        ::testing::Values(
                ControlCase{"ListText", {u"list"_s}, false, kEvilShown + '\t'},
                ControlCase{"CheckText", {u"check"_s}, false, kEvilShown + "\t7\t"},
                ControlCase{"HistoryText", {u"history"_s}, false, '\t' + kEvilShown + "\t6\t"},
                ControlCase{"HistoryReason", {u"history"_s}, false, "HTTP 500 \\x1b[5mblink"},
                ControlCase{"CheckOfANameNotThere",
                            {u"check"_s, u"--name"_s, u"No\x1b[2J"_s},
                            true,
                            "No partner is named 'No\\x1b[2J'"},
                ControlCase{"ImportDateCell",
                            {u"import"_s, u"%FOLDER%/date.csv"_s},
                            true,
                            "line 2: '\\x1b[2J' in column Added is not a date"},
                ControlCase{"ImportHeaderCellRefused",
                            {u"import"_s, u"--strict"_s, u"%FOLDER%/header.csv"_s},
                            true,
                            "the table has no columns '\\x1b]0;x\\x07'"},
                ControlCase{"ImportHeaderCellWarnedOf",
                            {u"import"_s, u"%FOLDER%/header.csv"_s},
                            true,
                            "ignored the columns '\\x1b]0;x\\x07'"},
                ControlCase{"ImportDryRun",
                            {u"import"_s, u"--dry-run"_s, u"%FOLDER%/add.csv"_s},
                            false,
                            "add: " + kEvilShown + '\n'},
                ControlCase{"DirOfAMissingTable",
                            {u"--dir"_s, u"%FOLDER%/sub\x1b[31mred"_s, u"list"_s},
                            true,
                            "sub\\x1b[31mred/Pellora.db is missing"},
                ControlCase{"DirOfANewTable",
                            {u"--dir"_s, u"%FOLDER%/sub\x1b[31mred"_s, u"init"_s},
                            false,
                            "Created "},
                ControlCase{"UnknownCommand",
                            {u"\x1b[31mred"_s},
                            true,
                            "unknown command '\\x1b[31mred'"},
                ControlCase{"UnknownOption",
                            {u"list"_s, u"--\x1b[31m"_s},
                            true,
                            "unknown option '--\\x1b[31m'"}),
        [](const ::testing::TestParamInfo<ControlCase>& instance) {
            return std::string(instance.param.name);
        });
