// The real tool under a clock set back (faketime): a check at one date, then one a day earlier.
// No date moves backwards, the history keeps the checks in the order they were made, and the
// tool says the clock reads earlier than the last check. The tests of the run itself fix the
// program's own clock (Today); these set the system's clock as the process sees it.
#include "fixtures/LoopbackHttpServer.h"
#include "support/TableSql.h"
#include "support/TestFolder.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
const QByteArray kFound = "<html><body><p>Partner of Acme widgets</p></body></html>";
const QByteArray kMissing = "<html><body><p>Nothing of ours here</p></body></html>";

struct Ran {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// The tool in the folder with the clock at the moment (UTC), ticking on from there.
Ran toolAt(const QString& folder, const QString& moment, const QStringList& arguments)
{
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"TZ"_s, u"UTC"_s);
    // libfaketime comes first in the process: the sanitizer's runtime must not insist on it.
    env.insert(u"ASAN_OPTIONS"_s, env.value(u"ASAN_OPTIONS"_s) + u":verify_asan_link_order=0"_s);
    env.insert(u"FAKETIME_DONT_FAKE_MONOTONIC"_s, u"1"_s);
    tool.setProcessEnvironment(env);
    tool.setWorkingDirectory(folder);
    tool.start(u"faketime"_s, QStringList{moment, QStringLiteral(QV_CLI_PATH)} + arguments);
    Ran ran;
    if (!tool.waitForFinished(120000))
        return ran;
    ran.exitCode = tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
    ran.out = tool.readAllStandardOutput();
    ran.err = tool.readAllStandardError();
    return ran;
}

QList<QJsonObject> jsonLines(const QByteArray& out)
{
    QList<QJsonObject> objects;
    for (const QByteArray& line : out.split('\n')) {
        if (!line.trimmed().isEmpty())
            objects.append(QJsonDocument::fromJson(line).object());
    }
    return objects;
}

QDateTime timeOf(const QJsonValue& value)
{
    return QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
}
} // namespace

TEST(ClockSetBackTool, ADayEarlierMovesNoDateBackKeepsTheHistoryInOrderAndSaysSo)
{
    if (QStandardPaths::findExecutable(u"faketime"_s).isEmpty())
        GTEST_SKIP() << "faketime is not installed (scripts/install-deps installs it)";
    TestFolder folder;
    folder.createTable();
    LoopbackHttpServer server;
    server.serve("/kept", LoopbackHttpServer::page(kFound));
    server.serveInTurn("/lost",
                       {LoopbackHttpServer::page(kFound), LoopbackHttpServer::page(kMissing)});
    TableSql::addPartner(folder.path(), u"kept"_s, QString::fromUtf8(server.partnerField("/kept")),
                         u"Acme widgets"_s);
    TableSql::addPartner(folder.path(), u"lost"_s, QString::fromUtf8(server.partnerField("/lost")),
                         u"Acme widgets"_s);
    const QStringList check = {u"check"_s, u"--format"_s, u"json"_s};

    const Ran first = toolAt(folder.path(), u"2026-06-10 12:00:00"_s, check);
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    EXPECT_FALSE(first.err.contains("the clock reads")) << first.err.toStdString();
    const auto lastFound = [&] {
        return TableSql::column(folder.path(), u"SELECT LastFound FROM Pellora ORDER BY Name"_s);
    };
    ASSERT_EQ(lastFound(), QVariantList({u"2026-06-10"_s, u"2026-06-10"_s}));

    const Ran second = toolAt(folder.path(), u"2026-06-09 12:00:00"_s, check);
    EXPECT_TRUE(second.err.contains("quorvane-cli: warning: the clock reads 2026-06-09 "))
            << second.err.toStdString();
    EXPECT_TRUE(second.err.contains("earlier than the last check of this table at 2026-06-10 "))
            << second.err.toStdString();
    // The found partner keeps the later date; the lost one keeps the date it was last found.
    EXPECT_EQ(lastFound(), QVariantList({u"2026-06-10"_s, u"2026-06-10"_s}));

    // The loss began at the later check at the earliest, never on the day the clock reads.
    const QList<QJsonObject> verdicts = jsonLines(second.out);
    ASSERT_EQ(verdicts.size(), 2) << second.out.toStdString();
    const QJsonObject lost
            = verdicts.at(0).value(u"name"_s) == u"lost"_s ? verdicts.at(0) : verdicts.at(1);
    ASSERT_EQ(lost.value(u"name"_s), u"lost"_s);
    EXPECT_FALSE(lost.value(u"min_found"_s).toBool());
    const QDateTime lostSince = timeOf(lost.value(u"lost_since"_s));
    ASSERT_TRUE(lostSince.isValid()) << QJsonDocument(lost).toJson().toStdString();
    EXPECT_GE(lostSince, QDateTime(QDate(2026, 6, 10), QTime(12, 0), Qt::UTC));

    // Oldest first, in the order the checks were made: the first run's two, then the second's,
    // and no check's moment before the one listed ahead of it.
    const Ran history = toolAt(folder.path(), u"2026-06-09 12:05:00"_s,
                               {u"history"_s, u"--format"_s, u"json"_s});
    ASSERT_EQ(history.exitCode, 0) << history.err.toStdString();
    const QList<QJsonObject> checks = jsonLines(history.out);
    ASSERT_EQ(checks.size(), 4) << history.out.toStdString();
    QStringList order;
    for (qsizetype i = 0; i < checks.size(); ++i) {
        const QJsonObject& c = checks.at(i);
        order.append(c.value(u"name"_s).toString() + u":"_s
                     + (c.value(u"found"_s).toBool() ? u"found"_s : u"missing"_s));
        const QDateTime checked = timeOf(c.value(u"checked"_s));
        ASSERT_TRUE(checked.isValid()) << QJsonDocument(c).toJson().toStdString();
        EXPECT_GE(checked, QDateTime(QDate(2026, 6, 10), QTime(12, 0), Qt::UTC));
        if (i > 0) {
            EXPECT_GE(checked, timeOf(checks.at(i - 1).value(u"checked"_s))) << i;
        }
    }
    EXPECT_EQ(order.join(u' '), u"kept:found lost:found kept:found lost:missing"_s);
}
