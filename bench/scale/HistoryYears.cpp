// scale_history_years: the check history of a long daily routine, made and read quickly.
//
//   scale_history_years fill DIR DAYS counted|rows
//        keeps DAYS daily runs of every partner of DIR's table through the history's own write
//        path (CheckHistory::record, one batch of 100 checks after the other, as a run keeps
//        them), counting equal checks or keeping a row for each; most days every page is as the
//        day before, about 3 % of the partners change (the link lost or back, another anchor,
//        a page that could not be read for a day); prints the checks kept and the rows
//   scale_history_years start DIR
//        times the window's start path on DIR's table: the start-up maintenance (TableSetup),
//        the partner table opened and the standings the rows' tooltips read; prints seconds
#include "checker/page/LinkReport.h"
#include "store/history/CheckHistory.h"
#include "store/history/TableSetup.h"
#include "store/table/PartnerTable.h"
#include "store/table/SqlConnection.h"
#include "store/table/TableFile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QSqlQuery>
#include <cstdio>
#include <cstdlib>
#include <random>

using namespace Quorvane;
using namespace Qt::StringLiterals;

namespace {

[[noreturn]] void usage()
{
    std::fprintf(stderr, "usage: scale_history_years fill DIR DAYS counted|rows | start DIR\n");
    std::exit(2);
}

// A link report of the size a real page's makes: its anchor, the agreed code's target and
// the HTML of the link.
QByteArray linkJson(int variant)
{
    LinkReport report;
    report.made = true;
    report.sites = {u"me.localhost"_s};
    report.count = 1;
    report.anchor = variant % 2 ? u"Blue widgets and more"_s : u"Blue Widgets"_s;
    report.outbound = 12 + variant;
    report.position = 3;
    report.target = u"http://me.localhost/widgets/index.html"_s;
    report.html = u"<a href=\"http://me.localhost/widgets/index.html\" title=\"Blue widgets "
                  u"from the shop\">%1</a>"_s.arg(report.anchor);
    return QJsonDocument(report.toJson()).toJson(QJsonDocument::Compact);
}

struct Page {
    int outcome = 1; // 1 found, 0 missing, -1 could not be read today
    int variant = 0;
};

HistoryEntry entryOf(const QString& name, int twin, const Page& page, const QDateTime& moment)
{
    HistoryEntry entry;
    entry.name = name;
    entry.twin = twin;
    entry.checked = moment;
    entry.status = page.outcome == 1 ? StatusCode::BothFound : StatusCode::NeitherFound;
    if (page.outcome >= 0)
        entry.found = page.outcome == 1;
    else
        entry.reason = u"timed out after 10000 ms"_s;
    if (page.outcome >= 0)
        entry.link = page.outcome == 1 ? linkJson(page.variant) : QByteArray();
    entry.myLink = u"followed"_s;
    entry.balance = page.outcome < 0 ? u"unknown"_s
            : page.outcome == 1      ? u"both"_s
                                     : u"only_mine"_s;
    return entry;
}

int fill(const QString& folder, int days, bool counted)
{
    QList<std::pair<QString, int>> partners;
    {
        SqlConnection connection(TableFile::existingPath(folder));
        QSqlQuery names = connection.exec(u"SELECT Name FROM Pellora ORDER BY Name, rowid"_s);
        QString previous;
        int twin = 0;
        while (names.next()) {
            const QString name = names.value(0).toString();
            twin = name == previous ? twin + 1 : 0;
            previous = name;
            partners.append({name, twin});
        }
    }
    std::mt19937 random(365);
    QList<Page> pages(partners.size());
    const QDateTime first = QDateTime::currentDateTimeUtc().addDays(-days);
    qint64 checks = 0;
    for (int day = 0; day < days; ++day) {
        CheckHistory history(folder, CheckHistory::Mode::Write);
        history.setCounting(counted);
        const QDateTime moment = first.addDays(day);
        QList<HistoryEntry> batch;
        for (qsizetype i = 0; i < partners.size(); ++i) {
            Page& page = pages[i];
            if (page.outcome < 0) // a page that could not be read is back the next day
                page.outcome = 1;
            const unsigned roll = random() % 1000;
            if (roll < 10)
                page.outcome = page.outcome == 1 ? 0 : 1;
            else if (roll < 20)
                page.variant = (page.variant + 1) % 4;
            else if (roll < 30)
                page.outcome = -1;
            batch.append(
                    entryOf(partners.at(i).first, partners.at(i).second, page, moment.addMSecs(i)));
            if (batch.size() == 100) {
                history.record(batch);
                checks += batch.size();
                batch.clear();
            }
        }
        history.record(batch);
        checks += batch.size();
    }
    SqlConnection connection(TableFile::existingPath(folder));
    const qint64 rows
            = connection.column(u"SELECT COUNT(*) FROM PartnerHistory"_s).value(0).toLongLong();
    std::printf("checks=%lld rows=%lld\n", static_cast<long long>(checks),
                static_cast<long long>(rows));
    return 0;
}

int start(const QString& folder)
{
    QElapsedTimer timer;
    timer.start();
    const QString failure = TableSetup::maintain(folder);
    PartnerTable table(folder);
    table.open();
    const qsizetype standings
            = CheckHistory(table.connection(), CheckHistory::Mode::Read).standings().size();
    std::printf("seconds=%.4f standings=%lld failure=%s\n", double(timer.nsecsElapsed()) / 1e9,
                static_cast<long long>(standings), failure.isEmpty() ? "none" : "yes");
    return failure.isEmpty() ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() == 5 && arguments.at(1) == u"fill"_s) {
        bool ok = false;
        const int days = arguments.at(3).toInt(&ok);
        if (!ok || days < 1 || (arguments.at(4) != u"counted"_s && arguments.at(4) != u"rows"_s))
            usage();
        return fill(arguments.at(2), days, arguments.at(4) == u"counted"_s);
    }
    if (arguments.size() == 3 && arguments.at(1) == u"start"_s)
        return start(arguments.at(2));
    usage();
}
