// Start-up of the main window on a table of 10,000 partners: the maintenance (repair and
// optimize), the open and the walk that fills the partner list, against the sqlite3 shell
// running an integrity check, a reindex and a vacuum on an identical copy of the file.
// Prints both medians and the ratio ours / sqlite3.
//
//   startup_bench [--partners N] [--rounds R]    (default 10,000 partners, 5 rounds)

#include "store/history/TableSetup.h"
#include "store/table/PartnerTable.h"
#include "store/table/SqlConnection.h"
#include "store/table/TableFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

using namespace Quorvane;

using namespace Qt::StringLiterals;

namespace {

// How large a table and how many rounds: one deleted partner for every ten live ones.
struct BenchSize {
    int partners = 10'000;
    int rounds = 5;
    int deleted() const { return partners / 10; }
};

// Made-up partners with field sizes typical of a link-exchange list.
class PartnerGenerator
{
public:
    explicit PartnerGenerator(unsigned seed)
        : random_(seed)
    {
    }

    QVariantList partner(int number)
    {
        const QString site = word(4, 14) + u'-' + word(3, 10);
        const QString domain = site + u".com"_s;
        const QString added = QDate(2004, 1, 1).addDays(between(0, 3000)).toString(Qt::ISODate);
        const QVariant found = chance(60)
                ? QVariant(QDate(2010, 1, 1).addDays(between(0, 3000)).toString(Qt::ISODate))
                : QVariant();
        return {
                // The number keeps names distinct without putting them in insertion order.
                site + u' ' + QString::number(number),
                domain + u'/' + word(3, 9) + u'/' + word(4, 12) + u".html"_s,
                u"<a href=\"http://www.mysite.com/\">"_s + word(4, 10) + u' ' + word(4, 10)
                        + u"</a>"_s,
                chance(40) ? QVariant(longCheck(domain)) : QVariant(QString()),
                word(3, 8) + u' ' + word(4, 12),
                chance(70) ? word(5, 20) + u" Ltd"_s : QString(),
                word(3, 10) + u'@' + domain,
                u"+44 "_s + QString::number(between(1000, 9999)) + u' '
                        + QString::number(between(100000, 999999)),
                added,
                found,
        };
    }

private:
    QString longCheck(const QString& domain)
    {
        QString text;
        const int lines = between(2, 25);
        for (int i = 0; i < lines; ++i) {
            text += u"<p class=\""_s + word(3, 8) + u"\"><a href=\"http://www."_s + domain + u'/'
                    + word(3, 9) + u"\" title=\""_s + word(4, 12) + u"\">"_s + word(3, 10) + u' '
                    + word(3, 10) + u"</a></p>\r\n"_s;
        }
        return text;
    }

    QString word(int shortest, int longest)
    {
        QString text;
        const int length = between(shortest, longest);
        for (int i = 0; i < length; ++i)
            text += QChar(u'a' + between(0, 25));
        return text;
    }

    int between(int low, int high)
    {
        return std::uniform_int_distribution<int>(low, high)(random_);
    }
    bool chance(int percent) { return between(1, 100) <= percent; }

    std::mt19937 random_;
};

void fail(const QString& message)
{
    std::fprintf(stderr, "startup_bench: %s\n", qUtf8Printable(message));
    std::exit(1);
}

// The table in folder: the live partners inserted in random name order, and the deleted ones
// more that are deleted again, leaving free pages for the optimize to give back.
void buildTable(const QString& folder, const BenchSize& size)
{
    TableSetup::create(folder);
    PartnerGenerator generator(20240601);
    std::vector<int> numbers(size.partners + size.deleted());
    for (int i = 0; i < int(numbers.size()); ++i)
        numbers[i] = i;
    std::shuffle(numbers.begin(), numbers.end(), std::mt19937(7));

    SqlConnection connection(TableFile::path(folder));
    connection.transaction();
    for (int number : numbers) {
        connection.exec(
                u"INSERT INTO Pellora (Name, URL, ShortCheck, LongCheck, ContactName, "
                u"ContactCompany, "
                u"Contactemail, ContactPhone, Added, LastFound) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
                generator.partner(number));
    }
    // The numbers from size.partners up were spread at random through the inserts.
    connection.exec(
            u"DELETE FROM Pellora WHERE CAST(substr(Name, instr(Name, ' ') + 1) AS INTEGER) >= ?"_s,
            {size.partners});
    connection.commit();
}

QString freshCopy(const QTemporaryDir& root, const QString& templateFile, const QString& name)
{
    const QString folder = root.filePath(name);
    if (!QDir().mkpath(folder) || !QFile::copy(templateFile, TableFile::path(folder)))
        fail(u"cannot copy the table to %1"_s.arg(folder));
    return folder;
}

// What the main window does when it is shown: close, maintain, open, fill the list.
qint64 timeOurStartup(const QString& folder, int partners)
{
    QElapsedTimer timer;
    timer.start();
    PartnerTable table(folder);
    table.close();
    TableSetup::maintain(folder);
    table.open();
    QStringList names;
    table.disableControls();
    for (table.first(); !table.eof(); table.next())
        names.append(table.fieldByName(u"Name"_s).text());
    table.enableControls();
    table.first();
    const qint64 elapsed = timer.nsecsElapsed();
    if (names.size() != partners)
        fail(u"the walk saw %1 partners, expected %2"_s.arg(names.size()).arg(partners));
    if (!std::is_sorted(names.begin(), names.end()))
        fail(u"the walk was not in name order"_s);
    return elapsed;
}

// The same start-up taken apart, to show where its time goes.
struct Phases {
    std::vector<qint64> repair, optimize, open, walk;
};

void timePhases(const QString& folder, int partners, Phases& phases)
{
    QElapsedTimer timer;
    timer.start();
    TableFile::repair(folder);
    phases.repair.push_back(timer.nsecsElapsed());
    timer.restart();
    TableFile::optimize(folder);
    phases.optimize.push_back(timer.nsecsElapsed());
    timer.restart();
    PartnerTable table(folder);
    table.open();
    phases.open.push_back(timer.nsecsElapsed());
    timer.restart();
    int count = 0;
    table.disableControls();
    for (table.first(); !table.eof(); table.next())
        count += table.fieldByName(u"Name"_s).text().isEmpty() ? 0 : 1;
    table.enableControls();
    table.first();
    phases.walk.push_back(timer.nsecsElapsed());
    if (count != partners)
        fail(u"the walk saw %1 partners, expected %2"_s.arg(count).arg(partners));
}

qint64 timeSqliteShell(const QString& sqlite3, const QString& folder)
{
    QProcess process;
    QElapsedTimer timer;
    timer.start();
    process.start(sqlite3,
                  {TableFile::path(folder), u"PRAGMA integrity_check; REINDEX; VACUUM;"_s});
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0)
        fail(u"sqlite3 failed: %1"_s.arg(QString::fromUtf8(process.readAllStandardError())));
    const qint64 elapsed = timer.nsecsElapsed();
    if (process.readAllStandardOutput().trimmed() != "ok")
        fail(u"sqlite3 found the table damaged"_s);
    return elapsed;
}

double medianMs(std::vector<qint64> samples)
{
    std::sort(samples.begin(), samples.end());
    return double(samples[samples.size() / 2]) / 1e6;
}

// The size the options ask for; exits with a usage line on anything else.
BenchSize sizeWanted(const QStringList& arguments)
{
    BenchSize size;
    for (qsizetype i = 1; i < arguments.size(); i += 2) {
        bool ok = false;
        const int value = arguments.value(i + 1).toInt(&ok);
        if (ok && value > 0 && arguments.at(i) == u"--partners"_s)
            size.partners = value;
        else if (ok && value > 0 && arguments.at(i) == u"--rounds"_s)
            size.rounds = value;
        else
            fail(u"usage: startup_bench [--partners N] [--rounds R]"_s);
    }
    return size;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const BenchSize size = sizeWanted(app.arguments());
    const QString sqlite3 = QStandardPaths::findExecutable(u"sqlite3"_s);
    if (sqlite3.isEmpty())
        fail(u"the sqlite3 shell is not on PATH"_s);
    QTemporaryDir root;
    if (!root.isValid())
        fail(u"cannot make a temporary folder"_s);

    const QString templateFolder = root.filePath(u"template"_s);
    QDir().mkpath(templateFolder);
    buildTable(templateFolder, size);
    const QString templateFile = TableFile::path(templateFolder);
    std::printf("table: %d partners, %d deleted, %.1f MiB\n", size.partners, size.deleted(),
                double(QFileInfo(templateFile).size()) / (1024.0 * 1024.0));

    std::vector<qint64> ours;
    std::vector<qint64> shell;
    for (int round = 0; round < size.rounds; ++round) {
        const QString mine = freshCopy(root, templateFile, u"ours%1"_s.arg(round));
        const QString theirs = freshCopy(root, templateFile, u"sqlite%1"_s.arg(round));
        // Alternate which goes first, so neither always meets a warmer cache.
        if (round % 2 == 0) {
            ours.push_back(timeOurStartup(mine, size.partners));
            shell.push_back(timeSqliteShell(sqlite3, theirs));
        } else {
            shell.push_back(timeSqliteShell(sqlite3, theirs));
            ours.push_back(timeOurStartup(mine, size.partners));
        }
        std::printf("round %d: ours %.1f ms, sqlite3 %.1f ms\n", round + 1,
                    double(ours.back()) / 1e6, double(shell.back()) / 1e6);
    }
    Phases phases;
    for (int round = 0; round < size.rounds; ++round)
        timePhases(freshCopy(root, templateFile, u"phases%1"_s.arg(round)), size.partners, phases);

    const double oursMs = medianMs(ours);
    const double shellMs = medianMs(shell);
    std::printf("median start-up (maintain + open + list walk): %.1f ms\n", oursMs);
    std::printf("median sqlite3 integrity_check + REINDEX + VACUUM: %.1f ms\n", shellMs);
    std::printf("  of which (medians of separate rounds): repair %.1f ms, optimize %.1f ms, open "
                "%.1f ms, "
                "walk %.1f ms\n",
                medianMs(phases.repair), medianMs(phases.optimize), medianMs(phases.open),
                medianMs(phases.walk));
    std::printf("ratio ours/sqlite3: %.2f (goal: at most 2)\n", oursMs / shellMs);
    return 0;
}
