/*
 * Kills the command-line program and the maintenance tool at random moments and judges what the
 * kill left in the table. run builds the starting tables, times complete runs, proves with
 * hand-made damage that the checks notice faults, and then carries out the planned rounds; each
 * stage uses what earlier ones stored in members. A round copies a table, starts the process,
 * kills it, saves a copy as killed and lets verify judge the table. Choices come from the seed and
 * the round number, so a round can be repeated alone, though its kill moment also follows the
 * times measured in this run.
 */
#include "KillBench.h"

#include "HistoryExpectations.h"
#include "KillFixture.h"
#include "KilledProcess.h"
#include "SqliteFile.h"
#include "TableExpectations.h"
#include "checker/fetch/PartnerAddress.h"
#include "fixtures/LoopbackHttpServer.h"
#include "store/history/CheckHistory.h"
#include "store/history/TableSetup.h"
#include "store/table/PartnerTable.h"
#include "store/table/TableFile.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <functional>

using namespace Quorvane;

using namespace Qt::StringLiterals;
using namespace std::chrono;

namespace {
const QString kCli = QStringLiteral(QV_CLI_PATH);
const QString kMaintain = QStringLiteral(QV_MAINTAIN_PATH);
// calibrateCheckRuns times each of these and setUp draws an index from 0 to 2, so a change in
// their number needs a change there too.
const int kJobChoices[] = {2, 4, 8};
constexpr int kCalibrationPasses = 3; // maintenance passes timed; the rounds kill within that time
constexpr int kShortRuns = 5;         // complete runs of the short operations, for a median time

QString pathIn(const QString& folder, const QString& name)
{
    return QDir(folder).filePath(name);
}

// Whatever an earlier round left, journals included, is removed first, so that no round starts
// from another's remains. The folder then holds the settings file and nothing else; output folders
// get that file too.
void freshFolder(const QString& folder)
{
    QDir(folder).removeRecursively();
    if (!QDir().mkpath(folder))
        throw std::runtime_error("cannot create " + folder.toStdString());
    // The expectations follow one row per check: equal checks are not counted on the row
    // before them here.
    QFile ini(QDir(folder).filePath(u"quorvane.ini"_s));
    if (!ini.open(QIODevice::WriteOnly) || ini.write("[history]\ncount_equal=false\n") < 0)
        throw std::runtime_error("cannot write the settings in " + folder.toStdString());
}

void copyFile(const QString& from, const QString& to)
{
    // QFile::copy does not overwrite, so an existing target has to go first.
    QFile::remove(to);
    if (!QFile::copy(from, to))
        throw std::runtime_error("cannot copy " + from.toStdString() + " to " + to.toStdString());
}

void copyFolder(const QString& from, const QString& to)
{
    freshFolder(to);
    // Takes the files of the folder itself, hidden ones too, and no subfolders. A journal beside
    // the table is copied with it, and the settings file freshFolder just wrote is replaced by the
    // source's.
    for (const QString& name : QDir(from).entryList(QDir::Files | QDir::Hidden))
        copyFile(pathIn(from, name), pathIn(to, name));
}

// The local date in the form 2024-05-01, the form LastFound is compared in; the history's moments
// are UTC instead.
QByteArray today()
{
    return QDate::currentDate().toString(Qt::ISODate).toUtf8();
}

// This moment as the check history keeps its moments.
QString now()
{
    return CheckHistory::timeText(QDateTime::currentDateTimeUtc());
}

// A file that cannot be opened reads as empty, so to the callers a process that never wrote its
// output simply printed nothing.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The JSON verdict lines the check run printed (a line cut short by the kill is left out).
QList<QJsonObject> verdicts(const QString& outputFolder)
{
    QList<QJsonObject> objects;
    for (const QByteArray& line : readFile(pathIn(outputFolder, u"stdout.txt"_s)).split('\n')) {
        // A line that is not whole JSON gives a null document, as does the empty piece after the
        // last newline; both fall out at isObject.
        const QJsonDocument document = QJsonDocument::fromJson(line);
        if (document.isObject())
            objects.append(document.object());
    }
    return objects;
}

QSet<QByteArray> reportedFound(const QList<QJsonObject>& lines)
{
    QSet<QByteArray> names;
    for (const QJsonObject& line : lines) {
        if (line.value(u"min_found"_s).toBool() || line.value(u"pref_found"_s).toBool())
            names.insert(line.value(u"name"_s).toString().toUtf8());
    }
    return names;
}

// Journals are only ever left non-empty by a writer that did not finish.
bool journalLeft(const QString& tableFile)
{
    // size is 0 for a file that does not exist, so no separate test is needed.
    return QFileInfo(tableFile + u"-journal"_s).size() > 0;
}

// Sorts its own copy. With an even count it takes the upper of the two middle values: 1, 2, 3, 4
// gives 3. The 0 for an empty list lets the summary print a kind that recorded nothing.
template <typename T>
T median(QList<T> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}
} // namespace

KillBench::KillBench(const Options& options)
    : options_(options)
{
    // A given folder is made absolute, so that paths handed to the child processes do not depend
    // on their working directory.
    work_ = options_.workFolder.isEmpty() ? temporary_.path()
                                          : QDir(options_.workFolder).absolutePath();
}

// A temporary work folder goes when the test ends, unless a round failed or the preparation did.
void KillBench::keepWork()
{
    if (options_.workFolder.isEmpty())
        temporary_.setAutoRemove(false);
}

// Returns 0 when no round failed, 1 when at least one did and 2 when the preparation failed, in
// which case no round is run.
int KillBench::run()
{
    std::printf("kill_test: seed %llu, %d rounds, work folder %s\n",
                static_cast<unsigned long long>(options_.seed), options_.rounds, qPrintable(work_));
    try {
        // The order matters: calibrate copies the tables prepare writes, and selfCheck needs the
        // imported_ and bigTable_ that calibrate leaves. The rounds need all of these and the
        // measured times.
        prepare();
        calibrate();
        selfCheck();
    } catch (const std::exception& error) {
        std::printf("preparation failed: %s\n", error.what());
        keepWork();
        return 2;
    }
    // The whole plan is made even when one round is wanted, so that this round keeps the number
    // and kind it has in a full run with the same seed and count.
    const QList<Kind> kinds = plan();
    for (int number = 1; number <= kinds.size(); ++number) {
        if (options_.only == 0 || options_.only == number)
            runRound(number, kinds.at(number - 1));
    }
    printSummary(kinds);
    if (failures_ > 0) {
        keepWork();
        std::printf("the killed tables of failed rounds are kept in %s/failed-round-*\n",
                    qPrintable(work_));
    }
    return failures_ > 0 ? 1 : 0;
}

// Writes the inputs the later stages copy from: the base table, a second one made with
// writeBaseTable's flag set, and the import file. The stages work on copies, so these stay as they
// were written.
void KillBench::prepare()
{
    if (!QDir().mkpath(work_))
        setUpFailure(u"cannot create "_s + work_);
    const QString base = pathIn(work_, u"base"_s);
    freshFolder(base);
    KillFixture::writeBaseTable(base);
    baseTable_ = TableFile::path(base);
    const QString reversed = pathIn(work_, u"reversed"_s);
    freshFolder(reversed);
    KillFixture::writeBaseTable(reversed, true);
    reversedTable_ = TableFile::path(reversed);
    csvFile_ = pathIn(work_, u"import.csv"_s);
    QFile csv(csvFile_);
    const QByteArray bytes = KillFixture::importCsv();
    if (!csv.open(QIODevice::WriteOnly) || csv.write(bytes) != bytes.size())
        setUpFailure(u"cannot write "_s + csvFile_);
    // Closed here so that buffered bytes reach the file before a child process reads it.
    csv.close();
    carried_ = KillFixture::namesCarryingText();
}

// Runs each operation to its end without a kill (the short ones five times, for a median): its
// time bounds the kill moments, and its result is checked here, since a kill round can only be
// judged against a complete run that is right.
void KillBench::calibrate()
{
    const QString folder = pathIn(roundFolder(), u"table"_s);
    const QString output = pathIn(roundFolder(), u"out"_s);
    calibrateCheckRuns(folder, output);
    calibrateImport(folder, output);
    calibrateMaintenance(folder, output);
    std::printf("complete runs: check run of %d partners %.2f s (--jobs 2), %.2f s (4), %.2f s "
                "(8); import of %d partners "
                "%.2f s; %d maintenance passes on %d partners %.2f s\n",
                KillFixture::kPartners, checkSeconds_[2], checkSeconds_[4], checkSeconds_[8],
                KillFixture::kImported, importSeconds_, kCalibrationPasses, imported_.rowCount,
                maintainSeconds_);
}

// Without a kill moment the process runs to its end. A crash or an exit code other than the
// expected one ends the preparation, with the process's stderr in the message; otherwise the
// outcome carries the time taken.
KilledProcess::Outcome KillBench::runToEnd(const QString& what, const QString& program,
                                           const QStringList& arguments, const QString& output,
                                           int exitCode)
{
    const KilledProcess::Outcome outcome
            = KilledProcess::run(program, arguments, output, std::nullopt);
    if (outcome.crashed || outcome.exitCode != exitCode)
        setUpFailure(u"%1 ended with %2: %3"_s.arg(what)
                             .arg(outcome.exitCode)
                             .arg(QString::fromUtf8(readFile(pathIn(output, u"stderr.txt"_s)))));
    return outcome;
}

// Runs the check once for each job count, each time on a fresh copy of the base table and with a
// new server. One run per count is timed, against five for the short operations.
void KillBench::calibrateCheckRuns(const QString& folder, const QString& output)
{
    const QString file = TableFile::path(folder);
    std::mt19937_64 random(options_.seed);
    for (const int jobs : kJobChoices) {
        freshFolder(folder);
        freshFolder(output);
        copyFile(baseTable_, file);
        LoopbackHttpServer server(30min);
        KillFixture::servePages(server, random);
        KillFixture::pointAt(file, server.port());
        // Read only after pointAt, so that nothing pointAt does to the table is put down to the
        // run.
        const TableSnapshot before = TableSnapshot::read(file);
        const QString began = now();
        // Some pages lack their text, so a complete run ends with exit code 1.
        const KilledProcess::Outcome outcome
                = runToEnd(u"check run"_s, kCli,
                           {u"--dir"_s, folder, u"check"_s, u"--jobs"_s, QString::number(jobs),
                            u"--format"_s, u"json"_s},
                           output, 1);
        const TableSnapshot after = TableSnapshot::read(file);
        const QList<QJsonObject> lines = verdicts(output);
        const QStringList problems = TableExpectations::afterCheckRun(
                before, after, carried_, reportedFound(lines), {today()});
        // The expectations also have to accept a run cut short, so an empty problem list does not
        // prove completeness. The two counts do: as many stamps as partners carrying their text,
        // and one verdict for each partner.
        if (!problems.isEmpty()
            || TableExpectations::changedLastFound(before, after) != carried_.size()
            || lines.size() != KillFixture::kPartners)
            setUpFailure(
                    u"the complete check run did not stamp exactly the partners whose page carries their text: "_s
                    + problems.join(u"; "_s));
        const QStringList history = HistoryExpectations::tornStandings(after)
                + HistoryExpectations::afterCheckRun(before, after, lines, began, now(), {today()});
        // The same holds for the history: fewer checks than partners would pass as a killed run,
        // so their number is compared as well.
        if (!history.isEmpty()
            || HistoryExpectations::addedChecks(before, after) != KillFixture::kPartners)
            setUpFailure(u"the complete check run did not keep one check of every partner: "_s
                         + history.join(u"; "_s));
        checkSeconds_[jobs] = outcome.seconds;
    }
}

// Times the import five times and keeps the table of the last run as imported_ and as big.db: the
// reference for a finished import and the starting table of the maintenance. Before it is saved as
// big.db it is checked against the base table and the CSV rows.
void KillBench::calibrateImport(const QString& folder, const QString& output)
{
    const QString file = TableFile::path(folder);
    QList<double> seconds;
    for (int run = 0; run < kShortRuns; ++run) {
        freshFolder(folder);
        copyFile(baseTable_, file);
        const KilledProcess::Outcome outcome = runToEnd(
                u"import"_s, kCli, {u"--dir"_s, folder, u"import"_s, csvFile_}, output, 0);
        seconds.append(outcome.seconds);
    }
    importSeconds_ = median(seconds);
    imported_ = TableSnapshot::read(file);
    QStringList problems = imported_.integrityOk() ? QStringList() : imported_.integrity;
    for (const auto& [name, row] : TableSnapshot::read(baseTable_).partners) {
        if (!imported_.partners.contains(name) || !(imported_.partners.at(name) == row))
            problems.append(u"base partner changed by the import"_s);
    }
    const QByteArrayList columns = KillFixture::importColumns();
    for (const QByteArrayList& row : KillFixture::importRows()) {
        const auto found = imported_.partners.find(row.first());
        // For a name that is not found the loop does not run at all; the row count below catches
        // that case.
        for (int c = 0; found != imported_.partners.end() && c < row.size(); ++c) {
            const StoredValue stored
                    = found->second.value(imported_.column(QString::fromUtf8(columns.at(c))));
            // An empty CSV field must arrive as an empty text. The bytes alone would not tell that
            // from NULL, hence the second test.
            if (stored.bytes != row.at(c) || stored.isNull())
                problems.append(u"imported partner differs from its CSV row"_s);
        }
    }
    problems += HistoryExpectations::differences(TableSnapshot::read(baseTable_), imported_);
    // The count also finds what the loops by name cannot: a partner left out or held twice.
    // problems.value(0) is empty when only the count is wrong.
    if (!problems.isEmpty()
        || imported_.rowCount != KillFixture::kPartners + KillFixture::kImported)
        setUpFailure(u"the complete import is wrong (%1 rows): %2"_s.arg(imported_.rowCount)
                             .arg(problems.value(0)));
    bigTable_ = pathIn(work_, u"big.db"_s);
    copyFile(file, bigTable_);
}

// Each run makes 3 passes over a fresh copy of the big table, which must come out equal to
// imported_ each time. The median of the five times becomes the span for the kills.
void KillBench::calibrateMaintenance(const QString& folder, const QString& output)
{
    const QString file = TableFile::path(folder);
    QList<double> seconds;
    for (int run = 0; run < kShortRuns; ++run) {
        freshFolder(folder);
        copyFile(bigTable_, file);
        const KilledProcess::Outcome outcome
                = runToEnd(u"maintenance"_s, kMaintain,
                           {folder, QString::number(kCalibrationPasses)}, output, 0);
        const TableSnapshot after = TableSnapshot::read(file);
        const QStringList problems = TableExpectations::differences(imported_, after)
                + HistoryExpectations::differences(imported_, after);
        if (!problems.isEmpty())
            setUpFailure(u"the complete maintenance did not keep the table unchanged: "_s
                         + problems.join(u"; "_s));
        seconds.append(outcome.seconds);
    }
    maintainSeconds_ = median(seconds);
}

// Damages tables the way a faulty operation would and makes sure the round checks notice each
// damage, and notice it for what it is: a check that cannot fail proves nothing.
void KillBench::selfCheck()
{
    using Make = std::function<void(const QString& file)>;
    // Captures the statement and its values by copy, because the returned function runs only
    // later, in the loop over the damages.
    const auto sql = [](const QByteArray& statement,
                        const QList<SqliteFile::Parameter>& values = {}) -> Make {
        return [=](const QString& file) { SqliteFile(file).query(statement, values); };
    };
    // Overwrites 8192 bytes from the middle of the file on. If the table can then no longer be
    // read and the checks throw, the loop below counts that as noticed.
    const Make overwrite = [](const QString& file) {
        QFile bytes(file);
        if (!bytes.open(QIODevice::ReadWrite) || !bytes.seek(bytes.size() / 2)
            || bytes.write(QByteArray(8192, '\x5a')) != 8192)
            setUpFailure(u"cannot damage "_s + file);
    };
    // The run's checks all fall after this moment.
    const QDateTime moment = QDateTime::currentDateTimeUtc();
    // keep stores exactly this moment, and compareWalk allows a check at the very start of the
    // run, so the kept checks pass the time test.
    const QString began = CheckHistory::timeText(moment);
    // A check kept the program's own way, as a run keeps it here (a row for every check), at
    // that moment.
    const auto keep = [&](const QByteArray& name, StatusCode status, std::optional<bool> found) {
        // The history object lives for this one call, so it is gone before the round checks read
        // the file. setCounting(false) goes with count_equal=false in the settings freshFolder
        // writes.
        return [=](const QString& file) {
            CheckHistory history(QFileInfo(file).path(), CheckHistory::Mode::Write);
            history.setCounting(false);
            history.record({{QString::fromUtf8(name), moment, status, found, {}, {}}});
        };
    };
    const auto then = [](const Make& first, const Make& second) -> Make {
        return [=](const QString& file) {
            first(file);
            second(file);
        };
    };

    const QByteArray carriedName = *carried_.begin();
    // A hand-written verdict that claims a find while the table gets no stamp. It has no address
    // or status, so other problems are reported too; the self-check only asks that the expected
    // one is among them.
    const QByteArray reported
            = R"({"name":")" + carriedName + R"(","min_found":true,"pref_found":false})" + '\n';
    // The first two partners the walk takes up, and a verdict printed on the first one's page
    // that finds its text missing (so nothing needs a stamp).
    const TableSnapshot base = TableSnapshot::read(baseTable_);
    // names() gives the walk's order, so keeping a check of second alone puts it where the first
    // partner's is expected.
    const QByteArray first = base.names().value(0);
    const QByteArray second = base.names().value(1);
    const QByteArray address = partnerAddress(
            QString::fromUtf8(base.partners.at(first).value(base.column(u"URL"_s)).bytes));
    // error is given as an explicit null, without which outcomeOf would take the page for one that
    // was not judged. Only the previous status varies between the uses.
    const auto missing = [&](const QJsonValue& previousStatus) {
        const QJsonObject verdict{{u"name"_s, QString::fromUtf8(first)},
                                  {u"address"_s, QString::fromUtf8(address)},
                                  {u"status"_s, 6},
                                  {u"min_found"_s, false},
                                  {u"pref_found"_s, false},
                                  {u"error"_s, QJsonValue::Null},
                                  {u"previous_status"_s, previousStatus},
                                  {u"lost_since"_s, began}};
        return QJsonDocument(verdict).toJson(QJsonDocument::Compact) + '\n';
    };

    struct Damage {
        const char* what;
        Kind kind;
        QString start; // the table the round would start from
        Make make;
        QByteArray output;
        const char* noticedAs; // a problem the checks report contains this
    };
    // Where the statement is SELECT 1 the table stays as it was and the fault lies in the output
    // alone. Example: the import stopped half-way adds one row to the base table, so the result
    // differs both from the table before and from imported_, and verify reports that it holds
    // neither.
    const QList<Damage> damages = {
            {"import stopped half-way",
             Kind::Import,
             baseTable_,
             sql("INSERT INTO Pellora (Name, URL, ShortCheck) VALUES ('Imported 0000 "
                 "\xc3\x86r\xc3\xb8', 'x', 'y')"),
             {},
             "neither the old partners alone"},
            {"import doubled a partner",
             Kind::Import,
             bigTable_,
             sql("INSERT INTO Pellora SELECT * FROM Pellora WHERE Name LIKE 'Imported 0007%'"),
             {},
             "a partner is doubled"},
            {"import wrote into the history",
             Kind::Import,
             baseTable_,
             keep(first, StatusCode::MinimumMissing, false),
             {},
             "was not there before"},
            {"check run changed a URL",
             Kind::Check,
             baseTable_,
             sql("UPDATE Pellora SET URL = URL || '/' WHERE rowid = 7"),
             {},
             ": URL is"},
            {"check run wrote an empty text as NULL",
             Kind::Check,
             baseTable_,
             sql("UPDATE Pellora SET ContactPhone = NULL WHERE ContactPhone = ''"),
             {},
             ": ContactPhone is"},
            {"check run stamped a partner whose page lacks its text",
             Kind::Check,
             baseTable_,
             sql("UPDATE Pellora SET LastFound = date('now', 'localtime') WHERE rowid = 4"),
             {},
             "yet its page lacks its text"},
            {"check run lost a reported stamp", Kind::Check, baseTable_, sql("SELECT 1"), reported,
             "was reported found but"},
            {"check run printed a verdict on another partner's page", Kind::CheckDuringStart,
             reversedTable_, sql("SELECT 1"),
             R"({"name":")" + carriedName
                     + R"(","address":"http://www.other.example/","min_found":false})" + '\n',
             "not its own page"},
            {"check run kept no check of a printed verdict", Kind::Check, baseTable_,
             sql("SELECT 1"), missing(QJsonValue::Null), "has none"},
            {"check run printed another previous status than it kept", Kind::Check, baseTable_,
             keep(first, StatusCode::MinimumMissing, false), missing(2), "the previous status"},
            {"check run kept a found check without its stamp",
             Kind::Check,
             baseTable_,
             keep(first, StatusCode::MinimumFound, true),
             {},
             "but did not stamp it"},
            {"check run kept a check out of the walk's order",
             Kind::Check,
             baseTable_,
             keep(second, StatusCode::MinimumMissing, false),
             {},
             "the walk's partner"},
            {"check run kept a check but not its standing",
             Kind::Check,
             baseTable_,
             then(keep(first, StatusCode::MinimumMissing, false),
                  sql("UPDATE PartnerStanding SET Status = 7 WHERE Name = ?", {first})),
             {},
             "the standing of"},
            {"check run changed an earlier check",
             Kind::Check,
             baseTable_,
             sql("UPDATE PartnerHistory SET Reason = 'changed' WHERE rowid = 2"),
             {},
             "the earlier check"},
            {"maintenance lost a partner",
             Kind::Maintenance,
             bigTable_,
             sql("DELETE FROM Pellora WHERE rowid = 1000"),
             {},
             "is missing"},
            {"maintenance dropped the index",
             Kind::Maintenance,
             bigTable_,
             sql("DROP INDEX Nameidx"),
             {},
             "schema is"},
            {"maintenance lost a check",
             Kind::Maintenance,
             bigTable_,
             sql("DELETE FROM PartnerHistory WHERE rowid = 3"),
             {},
             "is gone"},
            {"file damaged", Kind::Maintenance, bigTable_, overwrite, {}, nullptr},
    };
    int caught = 0;
    for (const Damage& damage : damages) {
        Round round;
        round.folder = pathIn(roundFolder(), u"table"_s);
        round.output = pathIn(roundFolder(), u"out"_s);
        round.began = began;
        freshFolder(round.folder);
        freshFolder(round.output);
        const QString file = TableFile::path(round.folder);
        copyFile(damage.start, file);
        // Taken before the damage, so that the change shows as a difference.
        round.before = TableSnapshot::read(file);
        // Stands outside the try below: a damage that cannot be made ends the preparation and must
        // not pass for one that was noticed.
        damage.make(file);
        QFile output(pathIn(round.output, u"stdout.txt"_s));
        if (!output.open(QIODevice::WriteOnly)
            || output.write(damage.output) != damage.output.size())
            setUpFailure(u"cannot write "_s + output.fileName());
        output.close();
        round.ended = now();
        // A throwaway tally keeps these made-up rounds out of the summary.
        Tally scratch;
        QString detail;
        QStringList problems;
        try {
            problems = verify(damage.kind, round, scratch, {today()}, detail);
        } catch (const std::exception& error) {
            // A check that throws counts as a report too, but where certain words are expected its
            // message must contain them.
            problems = QStringList{QString::fromUtf8(error.what())};
        }
        // Looking for certain words makes sure the damage was found for its own reason and not
        // through a side effect.
        const bool noticed = damage.noticedAs
                ? problems.join(u'\n').contains(QString::fromUtf8(damage.noticedAs))
                : !problems.isEmpty();
        if (!noticed)
            setUpFailure(u"the round checks miss a damage: %1 (they report: %2)"_s.arg(
                    QString::fromUtf8(damage.what),
                    problems.isEmpty() ? u"nothing"_s : problems.join(u"; "_s)));
        ++caught;
    }
    std::printf("self-check: %d kinds of damage made by hand, %d noticed\n", int(damages.size()),
                caught);
}

// A moment within the operation's complete time. The import commits only in its last moments,
// so half of its kills fall into the last quarter of that time.
double KillBench::killMoment(Kind kind, double expectedSeconds, std::mt19937_64& random)
{
    // The coin is tossed for imports only, as && stops early for the other kinds. With 2 s
    // expected, a late kill falls between 1.5 and 2 s, any other between 0 and 2 s.
    const bool late = kind == Kind::Import && std::bernoulli_distribution(0.5)(random);
    return std::uniform_real_distribution<double>(late ? expectedSeconds * 0.75 : 0,
                                                  expectedSeconds)(random);
}

QList<KillBench::Kind> KillBench::plan() const
{
    // 30 % check runs, 20 % check runs during a start, 30 % imports, 20 % maintenance.
    const int checks = (options_.rounds * 3 + 5) / 10;
    // Adding 5 before dividing by 10 rounds to the nearest number, and maintenance gets what is
    // left: 25 rounds give 8, 5 and 8, leaving 4. A single round gives 0, 0 and 0, so it is a
    // maintenance.
    const int duringStart = (options_.rounds * 2 + 5) / 10;
    const int imports = (options_.rounds * 3 + 5) / 10;
    QList<Kind> kinds;
    for (int i = 0; i < options_.rounds; ++i) {
        kinds.append(i < checks                                   ? Kind::Check
                             : i < checks + duringStart           ? Kind::CheckDuringStart
                             : i < checks + duringStart + imports ? Kind::Import
                                                                  : Kind::Maintenance);
    }
    std::mt19937_64 random(options_.seed);
    std::shuffle(kinds.begin(), kinds.end(), random);
    return kinds;
}

// Prepares folders, table and command of one round. The server is handed back through the
// parameter because it has to go on answering after this returns; for imports and maintenance the
// pointer stays null.
KillBench::Round KillBench::setUp(Kind kind, std::mt19937_64& random,
                                  std::unique_ptr<LoopbackHttpServer>& server)
{
    Round round;
    round.folder = pathIn(roundFolder(), u"table"_s);
    round.output = pathIn(roundFolder(), u"out"_s);
    freshFolder(round.folder);
    freshFolder(round.output);
    const QString file = TableFile::path(round.folder);
    switch (kind) {
    case Kind::Check:
    case Kind::CheckDuringStart: {
        round.concurrentStart = kind == Kind::CheckDuringStart;
        copyFile(round.concurrentStart ? reversedTable_ : baseTable_, file);
        server = std::make_unique<LoopbackHttpServer>(30min);
        KillFixture::servePages(*server, random);
        KillFixture::pointAt(file, server->port());
        // Drawn after servePages has been given the same generator; swapping the two could turn
        // one seed into different rounds.
        const int jobs = kJobChoices[std::uniform_int_distribution<int>(0, 2)(random)];
        round.program = kCli;
        round.arguments
                = {u"--dir"_s,    round.folder, u"check"_s, u"--jobs"_s, QString::number(jobs),
                   u"--format"_s, u"json"_s};
        round.expectedSeconds = checkSeconds_.value(jobs);
        round.label = u"check --jobs %1%2"_s.arg(jobs).arg(round.concurrentStart ? u" + start"_s
                                                                                 : QString());
        break;
    }
    case Kind::Import:
        copyFile(baseTable_, file);
        round.program = kCli;
        round.arguments = {u"--dir"_s, round.folder, u"import"_s, csvFile_};
        round.expectedSeconds = importSeconds_;
        round.label = u"import"_s;
        break;
    case Kind::Maintenance:
        copyFile(bigTable_, file);
        round.program = kMaintain;
        round.arguments = {round.folder, u"0"_s};
        round.expectedSeconds = maintainSeconds_;
        round.label = u"maintenance"_s;
        break;
    }
    round.before = TableSnapshot::read(file);
    return round;
}

// Carries out one round and prints its line. A failure of the surroundings, such as a file that
// cannot be copied, is caught and counts as a failed round too, so the remaining rounds still run.
bool KillBench::runRound(int number, Kind kind)
{
    // Each round has its own generator made from seed and number, so its draws do not depend on
    // which rounds ran before it.
    std::mt19937_64 random(options_.seed ^ (0x9E3779B97F4A7C15ull * quint64(number)));
    Tally& tally = tallies_[kind];
    ++tally.rounds;
    QStringList problems;
    QString line;
    try {
        std::unique_ptr<LoopbackHttpServer> server;
        Round round = setUp(kind, random, server);
        const QString file = TableFile::path(round.folder);
        const double killAt = killMoment(kind, round.expectedSeconds, random);
        // The date is taken now and again after the run, so that a stamp is recognised when the
        // run crosses midnight: both days are accepted.
        QList<QByteArray> todays = {today()};
        // A window starting at a moment before the kill: its maintenance runs beside the check.
        QProcess start;
        if (round.concurrentStart) {
            // With a kill planned at 1.5 s, the maintenance is given a start between 0 and 1500
            // ms, within the time the check run has.
            const int startAt
                    = std::uniform_int_distribution<int>(0, qMax(0, int(killAt * 1000)))(random);
            start.setProgram(kMaintain);
            start.setArguments({round.folder, u"0"_s, QString::number(startAt)});
            start.setStandardOutputFile(pathIn(round.output, u"maintain.txt"_s));
            start.setStandardErrorFile(QProcess::nullDevice());
            start.start();
            if (!start.waitForStarted(10000))
                throw std::runtime_error("cannot start the maintenance beside the check run");
        }
        round.began = now();
        const KilledProcess::Outcome outcome
                = KilledProcess::run(round.program, round.arguments, round.output,
                                     duration_cast<microseconds>(duration<double>(killAt)));
        if (round.concurrentStart) {
            ::kill(pid_t(start.processId()), SIGKILL);
            start.waitForFinished(30000);
        }
        server.reset();
        todays.append(today());
        round.ended = now();

        // Three cases: killed while working, died of another signal, which is a problem, or
        // finished before the kill came. The table is judged the same way in the last case; the
        // exit code only appears in the line.
        if (outcome.killedMidRun)
            ++tally.midRun;
        else if (outcome.crashed)
            problems.append(
                    u"the process died of signal %1, not of the kill"_s.arg(outcome.exitCode));
        // Has to be looked at before verify opens the table, because SQLite rolls back a journal
        // left behind, which can remove it.
        const bool journal = journalLeft(file);
        if (journal)
            ++tally.journalLeft;
        // Copied before verify for the same reason: opening the table and the start-up maintenance
        // can change the files, and a failed round should keep what the kill left.
        copyFolder(round.folder, pathIn(roundFolder(), u"as-killed"_s));
        line = u"%1 kill at %2 of %3 ms, %4%5"_s.arg(round.label)
                       .arg(qRound(killAt * 1000))
                       .arg(qRound(round.expectedSeconds * 1000))
                       .arg(outcome.killedMidRun
                                    ? u"mid-run"_s
                                    : u"after its end (exit %1)"_s.arg(outcome.exitCode))
                       .arg(journal ? u", journal left"_s : QString());
        QString detail;
        problems += verify(kind, round, tally, todays, detail);
        line += detail;
    } catch (const std::exception& error) {
        problems.append(QString::fromUtf8(error.what()));
    }
    const bool ok = problems.isEmpty();
    std::printf("round %3d %-11s %s: %s\n", number, qPrintable(kindName(kind)),
                ok ? "ok  " : "FAIL", qPrintable(line));
    for (const QString& problem : problems)
        std::printf("          %s\n", qPrintable(problem));
    // Flushed per round, so the lines are out even if this program itself is stopped.
    std::fflush(stdout);
    if (!ok) {
        ++tally.failures;
        ++failures_;
        const QString kept = pathIn(work_, u"failed-round-%1"_s.arg(number));
        // A folder of the same name from an earlier run would make the rename fail. The rename
        // takes the whole round folder, with the as-killed copy and the output.
        QDir(kept).removeRecursively();
        QDir().rename(roundFolder(), kept);
    }
    return ok;
}

// Judges the table a process left, first by rules that hold for all kinds, then by those of its
// kind, and last by a start of the program. It adds to tally and sets detail for the round's line;
// selfCheck calls it on damaged tables as well.
QStringList KillBench::verify(Kind kind, const Round& round, Tally& tally,
                              const QList<QByteArray>& todays, QString& detail)
{
    const TableSnapshot after = TableSnapshot::read(TableFile::path(round.folder));
    QStringList problems;
    if (!after.integrityOk())
        problems.append(u"integrity check: "_s + after.integrity.join(u"; "_s));
    problems += HistoryExpectations::tornStandings(after);
    switch (kind) {
    case Kind::Check:
    case Kind::CheckDuringStart: {
        const QList<QJsonObject> lines = verdicts(round.output);
        tally.progress.append(int(lines.size()));
        detail = u", %1 verdicts printed, %2 partners stamped, %3 checks kept"_s.arg(lines.size())
                         .arg(TableExpectations::changedLastFound(round.before, after))
                         .arg(HistoryExpectations::addedChecks(round.before, after));
        if (round.concurrentStart) {
            detail += u", %1 maintenance passes"_s.arg(
                    readFile(pathIn(round.output, u"maintain.txt"_s)).count('\n'));
        }
        // carried_ tells which partners may be stamped at all, reportedFound which ones must be,
        // because a verdict on them was printed.
        problems += TableExpectations::afterCheckRun(round.before, after, carried_,
                                                     reportedFound(lines), todays);
        problems += verifyAddresses(lines, after);
        problems += HistoryExpectations::afterCheckRun(round.before, after, lines, round.began,
                                                       round.ended, todays);
        break;
    }
    case Kind::Import:
        // An import never touches the history, whether it took the partners or not.
        problems += HistoryExpectations::differences(round.before, after);
        // The import must be all or nothing: equal to the table before, or equal to the complete
        // import saved in calibration. The differences listed on failure are those against the
        // complete one.
        if (TableExpectations::differences(round.before, after).isEmpty()) {
            ++tally.keptOld;
            detail = u", old partners only"_s;
        } else if (TableExpectations::differences(imported_, after).isEmpty()) {
            ++tally.tookAll;
            detail = u", old plus all imported"_s;
        } else {
            problems.append(
                    u"the table holds neither the old partners alone nor the old plus every imported one:"_s);
            problems += TableExpectations::differences(imported_, after);
        }
        break;
    case Kind::Maintenance:
        tally.progress.append(int(readFile(pathIn(round.output, u"stdout.txt"_s)).count('\n')));
        detail = u", %1 passes done"_s.arg(tally.progress.last());
        problems += TableExpectations::differences(round.before, after);
        problems += HistoryExpectations::differences(round.before, after);
        break;
    }
    // Last, because it runs the maintenance on this very table. It takes after as its reference,
    // so what the killed process itself changed is not reported a second time.
    problems += verifyStartUp(round.folder, after);
    return problems;
}

// Every printed verdict names the partner whose page it judged: its address is the one built
// from that partner's URL.
QStringList KillBench::verifyAddresses(const QList<QJsonObject>& lines, const TableSnapshot& after)
{
    QStringList problems;
    const int url = after.column(u"URL"_s);
    for (const QJsonObject& line : lines) {
        const QByteArray name = line[u"name"_s].toString().toUtf8();
        const auto partner = after.partners.find(name);
        if (partner == after.partners.end()) {
            problems.append(u"a verdict names a partner the table does not hold: "_s
                            + QString::fromUtf8(name));
            continue;
        }
        const QByteArray address
                = partnerAddress(QString::fromUtf8(partner->second.value(url).bytes));
        if (line[u"address"_s].toString().toUtf8() != address)
            problems.append(u"the verdict on %1 judged %2, not its own page %3"_s.arg(
                    QString::fromUtf8(name), line[u"address"_s].toString(),
                    QString::fromUtf8(address)));
    }
    return problems;
}

// What the program's next start does with the table: the maintenance, then PartnerTable's walk
// in name order. Neither may change a partner.
QStringList KillBench::verifyStartUp(const QString& folder, const TableSnapshot& after)
{
    QStringList problems;
    try {
        PartnerTable table(folder);
        table.open();
        QList<QByteArray> names;
        for (table.first(); !table.eof(); table.next())
            names.append(table.fieldByName(u"Name"_s).text().toUtf8());
        // Compares both names and order. The message gives the two counts, which can be equal when
        // only the order differs.
        if (names != after.names())
            problems.append(u"PartnerTable walks %1 partners, the file holds %2"_s.arg(names.size())
                                    .arg(after.partners.size()));
    } catch (const std::exception& error) {
        problems.append(u"PartnerTable cannot open the table: "_s
                        + QString::fromUtf8(error.what()));
    }
    // The PartnerTable went out of scope with the try block, so it is gone before the maintenance
    // starts. An exception from here on is not caught in this method; the catch around verify's
    // call turns it into a problem.
    TableSetup::maintain(folder);
    const TableSnapshot restarted = TableSnapshot::read(TableFile::path(folder));
    if (!restarted.integrityOk())
        problems.append(u"integrity check after the next start-up maintenance: "_s
                        + restarted.integrity.join(u"; "_s));
    const QStringList changed = TableExpectations::differences(after, restarted)
            + HistoryExpectations::differences(after, restarted);
    if (!changed.isEmpty())
        problems.append(u"the next start-up maintenance changed the table: "_s
                        + changed.join(u"; "_s));
    return problems;
}

void KillBench::printSummary(const QList<Kind>& kinds) const
{
    std::printf("\nseed %llu: %lld rounds planned", static_cast<unsigned long long>(options_.seed),
                qlonglong(kinds.size()));
    if (options_.only > 0)
        std::printf(", round %d run alone", options_.only);
    std::printf("\n%-12s %6s %8s %13s %8s  %s\n", "kind", "rounds", "mid-run", "journal left",
                "failed", "detail");
    // tallies_ gets an entry when a round of that kind runs, so a kind without rounds has no line.
    for (const auto& [kind, tally] : tallies_) {
        QString detail;
        switch (kind) {
        case Kind::Check:
        case Kind::CheckDuringStart:
            // progress is empty when the rounds of this kind threw before verify recorded a
            // figure; min_element and max_element would then return the end, which must not be
            // dereferenced.
            detail = u"verdicts printed before the kill: min %1, median %2, max %3 of %4"_s
                             .arg(tally.progress.isEmpty()
                                          ? 0
                                          : *std::min_element(tally.progress.begin(),
                                                              tally.progress.end()))
                             .arg(median(tally.progress))
                             .arg(tally.progress.isEmpty()
                                          ? 0
                                          : *std::max_element(tally.progress.begin(),
                                                              tally.progress.end()))
                             .arg(KillFixture::kPartners);
            break;
        case Kind::Import:
            detail = u"old partners only: %1, old plus all imported: %2"_s.arg(tally.keptOld)
                             .arg(tally.tookAll);
            break;
        case Kind::Maintenance:
            detail = u"median passes done: %1"_s.arg(median(tally.progress));
            break;
        }
        std::printf("%-12s %6d %8d %13d %8d  %s\n", qPrintable(kindName(kind)), tally.rounds,
                    tally.midRun, tally.journalLeft, tally.failures, qPrintable(detail));
    }
    std::printf("failures: %d\n", failures_);
}

QString KillBench::roundFolder() const
{
    return pathIn(work_, u"round"_s);
}

QString KillBench::kindName(Kind kind)
{
    switch (kind) {
    case Kind::Check:
        return u"check run"_s;
    case Kind::CheckDuringStart:
        return u"check+start"_s;
    case Kind::Import:
        return u"import"_s;
    case Kind::Maintenance:
        return u"maintenance"_s;
    }
    return {};
}

// Throws, so callers need no return after it. run catches it during the preparation and ends with
// 2.
void KillBench::setUpFailure(const QString& what)
{
    throw std::runtime_error(what.toStdString());
}
