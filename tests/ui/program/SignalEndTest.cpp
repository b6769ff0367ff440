// The real program ended by SIGTERM (a logout, a kill, a service manager) while a box waits for
// its answer and while Check All runs: it ends at once, with 128 + the signal's number, and the
// table is as the last committed write left it.
#include "fixtures/LoopbackHttpServer.h"
#include "program/ProgramWindow.h"
#include "support/TableSql.h"
#include "support/TestFolder.h"
#include "support/Waits.h"

#include <QDate>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {
// The main window's title and the point of Check All in it, as its form lays it out.
const QString kMainTitle = u"Quorvane 1.6"_s;
constexpr int kCheckAllX = 292;
constexpr int kCheckAllY = 19;
// Long enough for a loaded machine; an ending program takes a fraction of it.
constexpr int kEndCeiling = 30000;

class SignalEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!program.unavailable().isEmpty())
            GTEST_SKIP() << program.unavailable().toStdString();
        folder.createTable();
    }

    QByteArray tableBytes() const { return folder.readFile(u"Pellora.db"_s); }

    // SIGTERM, then the end: promptly, through the program's own way out.
    void terminateAndExpect143()
    {
        ASSERT_EQ(::kill(pid_t(program.pid()), SIGTERM), 0);
        ASSERT_TRUE(program.waitForEnd(kEndCeiling)) << "still running after SIGTERM";
        EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.process().exitCode(), 128 + SIGTERM);
        EXPECT_FALSE(QFile::exists(folder.filePath(u"Pellora.db-journal"_s)));
    }

    TestFolder folder;
    ProgramWindow program;
};

// Overwrites the partner table's first page of records, so that opening the table finds the
// damage and says so in a box.
void damageRecords(const QString& folder)
{
    const qint64 root = TableSql::column(folder,
                                         u"SELECT rootpage FROM sqlite_master WHERE "
                                         u"name = 'Pellora'"_s)
                                .value(0)
                                .toLongLong();
    const qint64 pageSize = TableSql::column(folder, u"PRAGMA page_size"_s).value(0).toLongLong();
    QFile file(folder + u"/Pellora.db"_s);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    for (qint64 at = (root - 1) * pageSize + 100; at < root * pageSize; ++at)
        bytes[at] = char(0xA5 ^ (at & 0x0F));
    ASSERT_TRUE(file.seek(0));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Every field of every record, in the order stored.
QStringList records(const QString& folder)
{
    QStringList rows;
    for (const QVariant& row :
         TableSql::column(folder,
                          u"SELECT quote(Name) || ',' || quote(URL) || ',' || quote(ShortCheck) || "
                          u"',' || quote(LongCheck) || ',' || quote(ContactName) || ',' || "
                          u"quote(ContactCompany) || ',' || quote(Contactemail) || ',' || "
                          u"quote(ContactPhone) || ',' || quote(Added) || ',' || quote(LastFound) "
                          u"FROM Pellora ORDER BY Name"_s))
        rows.append(row.toString());
    return rows;
}
} // namespace

// Each box the window can wait in: the damaged table's warning as it opens, the question before
// a delete, and the settings dialog saying what it could not use. None is answered; the signal
// ends the program all the same, and nothing is written on the way out.
TEST_F(SignalEnd, AnyBoxUpEndsWith143AndTheFilesAsTheyWere)
{
    struct Case {
        const char* name;
        std::function<void(const QString& folder)> prepare;
        QString keys;     // pressed in the main window once it shows; none: the box comes by itself
        QString boxTitle; // the box waited for
        bool readable;    // the records can be read, and are compared; else the file's bytes
    };
    const QList<Case> cases = {
            {"damaged table at start",
             [](const QString& at) {
                 for (int n = 0; n < 40; ++n)
                     TableSql::addPartner(at, u"partner %1"_s.arg(n, 2, 10, QChar(u'0')));
                 damageRecords(at);
             },
             {},
             u"Quorvane"_s,
             false},
            {"delete question",
             [](const QString& at) {
                 TableSql::addPartner(at, u"alpha"_s);
                 TableSql::addPartner(at, u"bravo"_s);
             },
             u"ctrl+Delete"_s, u"Confirm"_s, true},
            {"settings with a value it cannot use",
             [](const QString& at) {
                 TableSql::addPartner(at, u"alpha"_s);
                 QFile ini(at + u"/quorvane.ini"_s);
                 ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
                 ini.write("[client]\nhost_pause=forever\n");
             },
             u"F2"_s, u"Settings"_s, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestFolder at;
        at.createTable();
        c.prepare(at.path());
        // The start's maintenance may write the file anew; the records stay what they were.
        const auto content = [&] {
            return c.readable ? records(at.path()).join(u'\n').toUtf8()
                              : at.readFile(u"Pellora.db"_s);
        };
        const QByteArray table = content();
        ASSERT_FALSE(table.isEmpty());
        const QByteArray ini = at.readFile(u"quorvane.ini"_s);

        ProgramWindow shown;
        ASSERT_TRUE(shown.unavailable().isEmpty());
        shown.start(at.path());
        if (!c.keys.isEmpty()) {
            const QString main = shown.waitForWindow(kMainTitle);
            ASSERT_FALSE(main.isEmpty()) << "the main window never showed";
            ASSERT_TRUE(shown.pressKeys(main, c.keys));
        }
        ASSERT_FALSE(shown.waitForWindow(c.boxTitle).isEmpty())
                << "no box titled " << c.boxTitle.toStdString();

        ASSERT_EQ(::kill(pid_t(shown.pid()), SIGTERM), 0);
        ASSERT_TRUE(shown.waitForEnd(kEndCeiling)) << "still running after SIGTERM";
        EXPECT_EQ(shown.process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(shown.process().exitCode(), 128 + SIGTERM);
        EXPECT_EQ(content(), table);
        EXPECT_EQ(at.readFile(u"quorvane.ini"_s), ini);
        EXPECT_FALSE(QFile::exists(at.filePath(u"Pellora.db-journal"_s)));
    }
}

// In the middle of Check All, with one partner's page held by the server: the program ends
// without waiting for it, every partner is still there and the stamp of the one found before
// the signal is kept.
TEST_F(SignalEnd, MidCheckAllEndsWith143KeepingEveryPartnerAndTheStampsCommitted)
{
    LoopbackHttpServer server(300s);
    const QByteArray page = "<html><body><p>Acme widgets</p></body></html>";
    auto held = std::make_shared<LoopbackHttpServer::Gate>();
    server.serve("/a", LoopbackHttpServer::page(page));
    server.serve("/b", LoopbackHttpServer::gated(page, held));
    server.serveByDefault(LoopbackHttpServer::gated(page, held));
    for (const char* name : {"a", "b", "c", "d"}) {
        TableSql::addPartner(folder.path(), QString::fromLatin1(name),
                             QString::fromUtf8(server.partnerField(QByteArray("/") + name)),
                             u"Acme"_s);
    }
    const auto stamped = [this](const QString& name) {
        return TableSql::column(folder.path(), u"SELECT LastFound FROM Pellora WHERE Name = ?"_s,
                                {name})
                .value(0)
                .toString();
    };
    const QString today = QDate::currentDate().toString(Qt::ISODate);

    program.start(folder.path());
    const QString main = program.waitForWindow(kMainTitle);
    ASSERT_FALSE(main.isEmpty()) << "the main window never showed";
    // Clicked until the run asks for its pages: the first click may reach the window before
    // it has laid itself out.
    QV_TRY_VERIFY(server.pageRequests().size() > 0 || !program.click(main, kCheckAllX, kCheckAllY),
                  30000);
    QV_TRY_VERIFY(stamped(u"a"_s) == today, 60000);
    QV_TRY_VERIFY(server.pageRequests().size() >= 2, 30000);

    terminateAndExpect143();
    held->open();
    EXPECT_EQ(TableSql::namesInStoredOrder(folder.path()).size(), 4);
    EXPECT_EQ(stamped(u"a"_s), today);
    EXPECT_EQ(stamped(u"b"_s), QString());
    EXPECT_EQ(TableSql::column(folder.path(), u"PRAGMA integrity_check"_s).value(0).toString(),
              u"ok"_s);
    // The history keeps a's check as found, and nothing of the held partner.
    QProcess history;
    history.setWorkingDirectory(folder.path());
    history.start(QStringLiteral(QV_CLI_PATH), {u"history"_s, u"--format"_s, u"json"_s});
    ASSERT_TRUE(history.waitForFinished(60000));
    ASSERT_EQ(history.exitCode(), 0) << history.readAllStandardError().toStdString();
    QStringList kept;
    for (const QByteArray& line : history.readAllStandardOutput().split('\n')) {
        const QJsonObject check = QJsonDocument::fromJson(line).object();
        if (!check.isEmpty())
            kept.append(check.value(u"name"_s).toString() + u":"_s
                        + (check.value(u"found"_s).toBool() ? u"found"_s : u"not found"_s));
    }
    EXPECT_TRUE(kept.contains(u"a:found"_s)) << kept.join(u", "_s).toStdString();
    EXPECT_FALSE(kept.join(u' ').contains(u"b:"_s)) << kept.join(u", "_s).toStdString();
}
