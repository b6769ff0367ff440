#include "cli/CliRun.h"
#include "fixtures/LoopbackHttpServer.h"
#include "store/table/TableFile.h"
#include "support/QtPrinters.h"
#include "support/TableSql.h"
#include "support/TestFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstring>
#include <gtest/gtest.h>

using namespace Quorvane;

using namespace Qt::StringLiterals;

// A table file damaged anywhere (an index page, a page of records, an overflow page of a long
// text, a page of the check history, the schema) never makes the tool skip partners silently:
// a command either covers every partner or ends with exit status 2 and says why.
namespace {

constexpr int kPartners = 24;
constexpr qint64 kPageSize = 4096; // SQLite's default, which the schema keeps

const QByteArray kLinkPage
        = "<html><body>Partner of <a href=\"http://me.localhost/\">Me Example</a></body></html>";

class DamagedTable : public ::testing::Test
{
protected:
    void SetUp() override
    {
        server.serveByDefault(LoopbackHttpServer::page(kLinkPage));
        sound.createTable();
        // Long preferred codes spill into overflow pages; the first check fills the history.
        for (int n = 0; n < kPartners; ++n) {
            const QString longCheck = n % 4 == 0
                    ? u"<a href=\"http://me.localhost/\">Me</a>"_s + QString(9000, u'x')
                    : QString();
            TableSql::addPartner(sound.path(), u"partner %1"_s.arg(n, 2, 10, QChar(u'0')),
                                 QString::fromUtf8(server.partnerField("/p")), u"Me Example"_s,
                                 longCheck);
        }
        const CliRun first = CliRun::in(sound.path(), {u"check"_s, u"--format"_s, u"json"_s});
        ASSERT_EQ(first.jsonLines().size(), kPartners) << first.err.toStdString();
        QFile file(TableFile::path(sound.path()));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        original = file.readAll();
        ASSERT_EQ(original.size() % kPageSize, 0);
    }

    // A copy of the table whose page (counted from 1) is overwritten with a byte pattern.
    void damagePage(const TestFolder& folder, qint64 page)
    {
        QByteArray bytes = original;
        for (qint64 at = (page - 1) * kPageSize; at < page * kPageSize; ++at)
            bytes[at] = char(0xA5 ^ (at & 0x0F));
        QFile file(TableFile::path(folder.path()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    // The first page of a table's or an index's tree, counted from 1; 0 when there is none.
    qint64 rootPageOf(const QString& name) const
    {
        return TableSql::column(sound.path(),
                                u"SELECT rootpage FROM sqlite_master WHERE name = ?"_s, {name})
                .value(0)
                .toLongLong();
    }

    static QStringList allNames()
    {
        QStringList names;
        for (int n = 0; n < kPartners; ++n)
            names.append(u"partner %1"_s.arg(n, 2, 10, QChar(u'0')));
        return names;
    }

    TestFolder sound;
    QByteArray original;
    LoopbackHttpServer server;
};

} // namespace

TEST_F(DamagedTable, NoPageDamagedMakesTheToolSkipPartnersSilently)
{
    const qint64 pages = original.size() / kPageSize;
    ASSERT_GT(pages, 10);
    for (qint64 page = 1; page <= pages; ++page) {
        SCOPED_TRACE("page " + std::to_string(page) + " of " + std::to_string(pages));
        TestFolder damaged;
        damagePage(damaged, page);

        const CliRun check = CliRun::in(damaged.path(), {u"check"_s, u"--format"_s, u"json"_s});
        // Damage inside a stored text (an overflow page's bytes) is beyond what SQLite can see:
        // the check then judges the text as it reads, but still covers every partner by name.
        if (check.exitCode != 2) {
            QStringList named;
            for (const QJsonObject& line : check.jsonLines())
                named.append(line[u"name"_s].toString());
            EXPECT_EQ(named, allNames()) << check.err.toStdString();
        } else {
            EXPECT_FALSE(check.err.isEmpty());
        }

        const CliRun list = CliRun::in(damaged.path(), {u"list"_s});
        if (list.exitCode == 0)
            EXPECT_EQ(list.out.count('\n'), kPartners);
        else
            EXPECT_EQ(list.exitCode, 2);
        if (list.exitCode == 2 || check.exitCode == 2) {
            const QByteArray& said = list.exitCode == 2 ? list.err : check.err;
            EXPECT_TRUE(said.contains("damaged") || said.contains("does not exist")
                        || said.contains("locked"))
                    << said.toStdString();
        }
    }
}

// Damage in an index only is mended by the repair command, after which every partner is
// checked again.
TEST_F(DamagedTable, RepairRebuildsADamagedIndexAndTheCheckCoversEveryPartnerAgain)
{
    const qint64 rootPage = rootPageOf(u"Nameidx"_s);
    ASSERT_GT(rootPage, 0);
    TestFolder damaged;
    damagePage(damaged, rootPage);

    const CliRun before = CliRun::in(damaged.path(), {u"check"_s});
    EXPECT_EQ(before.exitCode, 2);
    EXPECT_TRUE(before.err.contains("is damaged")) << before.err.toStdString();
    EXPECT_TRUE(before.err.contains("quorvane-cli repair")) << before.err.toStdString();

    const CliRun repair = CliRun::in(damaged.path(), {u"repair"_s});
    ASSERT_EQ(repair.exitCode, 0) << repair.err.toStdString();
    // It says truly what it changed, and where the file as it was is kept.
    EXPECT_TRUE(repair.out.contains("made anew from their definitions"))
            << repair.out.toStdString();
    const qsizetype kept = repair.out.indexOf("; the file as it was before the repair is kept at ");
    ASSERT_GE(kept, 0) << repair.out.toStdString();
    const QString backup = QString::fromUtf8(
            repair.out
                    .mid(kept
                         + qsizetype(strlen("; the file as it was before the repair is kept at ")))
                    .trimmed());
    EXPECT_TRUE(QFileInfo(backup).isFile()) << backup.toStdString();
    const CliRun after = CliRun::in(damaged.path(), {u"check"_s, u"--format"_s, u"json"_s});
    EXPECT_EQ(after.exitCode, 0) << after.err.toStdString();
    EXPECT_EQ(after.jsonLines().size(), kPartners);
}

// Damage among the records themselves is beyond a repair: it says so and leaves the file as it
// found it, byte for byte.
TEST_F(DamagedTable, RepairLeavesATableWithDamagedRecordsUntouched)
{
    const qint64 rootPage = rootPageOf(u"Pellora"_s);
    ASSERT_GT(rootPage, 0);
    TestFolder damaged;
    damagePage(damaged, rootPage);
    QFile file(TableFile::path(damaged.path()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();

    const CliRun repair = CliRun::in(damaged.path(), {u"repair"_s});
    EXPECT_EQ(repair.exitCode, 2);
    EXPECT_TRUE(repair.err.contains("damaged beyond its indexes")) << repair.err.toStdString();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
}

// Whatever page of the file is damaged, the repair tells the truth: before it writes anything
// the file is copied aside, byte for byte as it was; a repair that changed the file never says
// that nothing was changed, and says where the copy is; damage it names is named in the table it
// is in (the standings' table, not Pellora, for a page of PartnerStanding).
TEST_F(DamagedTable, ARepairOfAnyDamagedPageTellsTrulyWhatItChangedAndKeepsTheFileAsItWas)
{
    const qint64 standings = rootPageOf(u"PartnerStanding"_s);
    ASSERT_GT(standings, 0);
    for (qint64 page = 1; page <= original.size() / kPageSize; ++page) {
        SCOPED_TRACE("page " + std::to_string(page));
        TestFolder damaged;
        damagePage(damaged, page);
        QFile file(TableFile::path(damaged.path()));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();

        const CliRun repair = CliRun::in(damaged.path(), {u"repair"_s});
        const QStringList copies
                = QDir(damaged.path()).entryList({u"Pellora.db.before-repair-*"_s}, QDir::Files);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const bool changed = file.readAll() != before;
        file.close();
        const std::string said = repair.out.toStdString() + repair.err.toStdString();
        if (changed || repair.exitCode == 0) {
            ASSERT_EQ(copies.size(), 1) << said;
            QFile copy(damaged.filePath(copies.first()));
            ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
            EXPECT_EQ(copy.readAll(), before);
        }
        if (changed && repair.exitCode != 0) {
            EXPECT_FALSE(repair.err.contains("nothing was changed")) << said;
            EXPECT_TRUE(repair.err.contains(copies.value(0).toUtf8())) << said;
        }
        if (!changed && repair.exitCode != 0) {
            EXPECT_TRUE(copies.isEmpty()) << said;
        }
        if (page == standings && repair.err.contains(" is damaged")) {
            EXPECT_TRUE(repair.err.contains("PartnerStanding")) << said;
        }
    }
}

// A file without the table, empty or with the table dropped, is told so by the repair, which
// changes nothing.
TEST_F(DamagedTable, ARepairOfAFileWithoutTheTableSaysSo)
{
    for (const bool empty : {true, false}) {
        SCOPED_TRACE(empty ? "empty file" : "table dropped");
        TestFolder broken;
        QFile file(TableFile::path(broken.path()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        if (!empty) {
            ASSERT_EQ(file.write(original), original.size());
        }
        file.close();
        if (!empty)
            TableSql::exec(broken.path(), u"DROP TABLE Pellora"_s);
        const CliRun repair = CliRun::in(broken.path(), {u"repair"_s});
        EXPECT_EQ(repair.exitCode, 2);
        EXPECT_TRUE(repair.err.contains("Table Pellora does not exist in"))
                << repair.err.toStdString();
        EXPECT_FALSE(repair.err.contains("unable to identify")) << repair.err.toStdString();
    }
}
