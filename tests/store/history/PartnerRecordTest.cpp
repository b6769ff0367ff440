#include "store/history/PartnerRecord.h"
#include "store/history/AgreementTerm.h"
#include "store/history/CheckHistory.h"
#include "store/history/PartnerAgreements.h"
#include "store/history/PartnerEvents.h"
#include "store/table/SqlConnection.h"
#include "store/table/TableFile.h"
#include "support/QtPrinters.h"
#include "support/TableSql.h"
#include "support/TestFolder.h"

#include <QJsonArray>
#include <gtest/gtest.h>

using namespace Quorvane;
using namespace Qt::StringLiterals;

// Each partner's record read from a kept history and the requests sent, and where an agreement
// with an end stands from day to day.
namespace {
const QDateTime kStart = QDateTime(QDate(2026, 9, 1), QTime(6, 0), Qt::UTC);
const QDateTime kNow = kStart.addDays(120);

// A check of the partner on the day after kStart: 1 found, 0 missing, -1 the page could not
// be read.
HistoryEntry check(const QString& name, int day, int outcome, int twin = 0)
{
    HistoryEntry entry;
    entry.name = name;
    entry.twin = twin;
    entry.checked = kStart.addDays(day);
    entry.status = outcome == 1 ? StatusCode::MinimumFound : StatusCode::MinimumMissing;
    if (outcome >= 0)
        entry.found = outcome == 1;
    else
        entry.reason = u"timed out"_s;
    return entry;
}

// Checks of the partner, one a day from day first on, as a string of outcomes ("11x0").
QList<HistoryEntry> daily(const QString& name, int first, const char* outcomes, int twin = 0)
{
    QList<HistoryEntry> checks;
    for (int i = 0; outcomes[i] != '\0'; ++i)
        checks.append(check(name, first + i, outcomes[i] == '1' ? 1 : (outcomes[i] == '0' ? 0 : -1),
                            twin));
    return checks;
}

class PartnerRecords : public ::testing::Test
{
protected:
    void SetUp() override { folder.createTable(); }

    QHash<PartnerKey, PartnerRecord> records(const QList<HistoryEntry>& checks,
                                             const QList<std::pair<PartnerKey, int>>& asked)
    {
        SqlConnection connection(TableFile::existingPath(folder.path()));
        CheckHistory history(connection, CheckHistory::Mode::Write);
        // Checks of one name go in the order given: the history keeps them in time order.
        QList<HistoryEntry> sorted = checks;
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const auto& a, const auto& b) { return a.checked < b.checked; });
        history.record(sorted);
        PartnerEvents events(connection);
        for (const auto& [partner, day] : asked)
            events.record({partner,
                           kStart.addDays(day).addSecs(3600),
                           PartnerEvents::Kind::Asked,
                           {},
                           u"owner@acme.example"_s});
        return PartnerRecord::all(history, events, kNow);
    }

    TestFolder folder;
};
} // namespace

TEST_F(PartnerRecords, CountTheRecentShareTheLossesTheLongestGapAndTheAnswersToRequests)
{
    // Acme: found, lost on day 10 for 5 days (asked on day 11, back on day 15), lost again on
    // day 100 and missing since (asked on day 101, never back). Its last 90 days begin on day
    // 30: 70 days found, 20 missing, and one unreadable check that says nothing.
    QList<HistoryEntry> checks = daily(u"Acme"_s, 0, "1111111111000001");
    for (int day = 30; day < 100; ++day)
        checks.append(check(u"Acme"_s, day, 1));
    checks.append(check(u"Acme"_s, 99, -1));
    for (int day = 100; day < 120; ++day)
        checks.append(check(u"Acme"_s, day, 0));
    // Acme's twin never had the link; Bolt was asked while its link was still there.
    checks += daily(u"Acme"_s, 110, "000", 1);
    checks += daily(u"Bolt"_s, 110, "11");
    const QHash<PartnerKey, PartnerRecord> all
            = records(checks, {{{u"Acme"_s, 0}, 11}, {{u"Acme"_s, 0}, 101}, {{u"Bolt"_s, 0}, 110}});

    const PartnerRecord acme = all.value({u"Acme"_s, 0});
    EXPECT_EQ(acme.recentChecks(), 90);
    EXPECT_EQ(acme.recentFound(), 70);
    EXPECT_EQ(acme.recentShare(), 78);
    EXPECT_EQ(acme.losses(), 2);
    // Missing since day 100, up to now (day 120): longer than the 5 days of the first loss.
    EXPECT_EQ(acme.longestMissingDays(), 20);
    ASSERT_EQ(acme.requests().size(), 2);
    EXPECT_EQ(acme.requests().at(0).backAfter, 4); // asked day 11, found on day 15
    EXPECT_EQ(acme.requests().at(1).backAfter, std::nullopt);
    EXPECT_EQ(acme.unanswered(14, kNow.date()), u"no answer since 2026-12-11 to your request"_s);
    EXPECT_EQ(acme.unanswered(30, kNow.date()), QString());

    const PartnerRecord twin = all.value({u"Acme"_s, 1});
    EXPECT_EQ(twin.losses(), 0);
    EXPECT_EQ(twin.recentShare(), 0);
    EXPECT_EQ(twin.longestMissingDays(), 10);

    const PartnerRecord bolt = all.value({u"Bolt"_s, 0});
    // The check the day after the request found the link: only checks after it answer it.
    EXPECT_EQ(bolt.requests().value(0).backAfter, 1);
    EXPECT_EQ(bolt.unanswered(1, kNow.date()), QString());
    const QJsonObject json = bolt.toJson();
    EXPECT_EQ(json[u"found_share_90_days"_s].toInt(), 100);
    EXPECT_EQ(json[u"requests"_s].toArray().at(0).toObject()[u"back_after_days"_s].toInt(), 1);
    EXPECT_TRUE(PartnerRecord(kNow).toJson()[u"found_share_90_days"_s].isNull());
}

TEST_F(PartnerRecords, AgreementDatesGoWithARenamedPartnerAndAreForgottenWhenEmpty)
{
    TableSql::addPartner(folder.path(), u"Acme"_s, u"acme.localhost/"_s, u"Me"_s, QString());
    SqlConnection connection(TableFile::existingPath(folder.path()));
    PartnerAgreements agreements(connection);
    EXPECT_TRUE(agreements.all().isEmpty());
    const AgreementDates dates{QDate(2027, 1, 1), QDate(2027, 6, 30)};
    agreements.set({u"Acme"_s, 0}, dates);
    TableSql::exec(folder.path(), u"UPDATE Pellora SET Name = 'Acme Ltd' WHERE Name = 'Acme'"_s);
    EXPECT_EQ(PartnerAgreements(connection).of({u"Acme Ltd"_s, 0}), dates);
    agreements.set({u"Acme Ltd"_s, 0}, {});
    EXPECT_TRUE(PartnerAgreements(connection).all().isEmpty());
}

namespace {
struct TermCase {
    const char* name;
    int before; // the previous check, in days before the end (a large number: none)
    int today;  // today, in days before the end
    const char* words;
    const char* news;
};

void PrintTo(const TermCase& row, std::ostream* out)
{
    *out << row.name;
}

class AgreementTermDays : public ::testing::TestWithParam<TermCase>
{ };
} // namespace

TEST_P(AgreementTermDays, WarnsSevenAndTwoDaysBeforeTheEndAndTellsTheEndOnce)
{
    const TermCase& row = GetParam();
    const QDate end(2027, 3, 31);
    const AgreementDates dates{{}, end};
    const QDate before = row.before >= 1000 ? QDate() : end.addDays(-row.before);
    const QDate today = end.addDays(-row.today);
    EXPECT_EQ(AgreementTerm::words(dates, today), QString::fromUtf8(row.words));
    EXPECT_EQ(AgreementTerm::news(dates, before, today), QString::fromUtf8(row.news));
    EXPECT_EQ(AgreementTerm::ended(dates, today), row.today < 0);
}

INSTANTIATE_TEST_SUITE_P(
        Days, AgreementTermDays,
        ::testing::Values(TermCase{"long_before", 20, 8, "", ""},
                          TermCase{"first_warning", 8, 7, "agreement ends on 2027-03-31, in 7 days",
                                   "agreement ends on 2027-03-31, in 7 days"},
                          TermCase{"between_the_warnings", 7, 5,
                                   "agreement ends on 2027-03-31, in 5 days", ""},
                          TermCase{"last_warning", 3, 2, "agreement ends on 2027-03-31, in 2 days",
                                   "agreement ends on 2027-03-31, in 2 days"},
                          TermCase{"a_check_that_slept_through_the_first_warning", 9, 4,
                                   "agreement ends on 2027-03-31, in 4 days",
                                   "agreement ends on 2027-03-31, in 4 days"},
                          TermCase{"last_day", 1, 0, "agreement ends today", ""},
                          TermCase{"the_day_after", 0, -1, "agreement ended on 2027-03-31",
                                   "agreement ended on 2027-03-31"},
                          TermCase{"ended_and_told", -1, -5, "agreement ended on 2027-03-31", ""},
                          TermCase{"first_check_after_the_end", 1000, -30,
                                   "agreement ended on 2027-03-31",
                                   "agreement ended on 2027-03-31"}),
        [](const ::testing::TestParamInfo<TermCase>& row) { return row.param.name; });
