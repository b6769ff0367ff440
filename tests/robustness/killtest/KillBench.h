#pragma once

#include "KilledProcess.h"
#include "TableSnapshot.h"

#include <QMap>
#include <QSet>
#include <QString>
#include <QTemporaryDir>
#include <map>
#include <memory>
#include <random>

class LoopbackHttpServer;

// The kill test: prepares a table and a CSV file, measures how long each operation takes when
// left alone, then runs the rounds. Each round starts one operation on a fresh copy of a
// prepared table, kills it with SIGKILL at a random moment within that time and checks what
// is left: the integrity check, every partner, the program's own table class, and a further
// start-up maintenance on the result.
class KillBench
{
public:
    struct Options {
        quint64 seed = 0;
        int rounds = 100;
        int only = 0;       // run just this round (from 1) of the seed's sequence; 0 runs all
        QString workFolder; // kept afterwards; empty: a temporary folder, kept only on failure
    };

    explicit KillBench(const Options& options);

    // Prints every round and the summary; returns 0 when no round found a fault, 1 when one
    // did, 2 when the preparation failed.
    int run();

private:
    // CheckDuringStart: a check run while a window starts on the same table, its maintenance
    // giving every partner a new row id in the middle of the run; both are killed.
    enum class Kind {
        Check,
        CheckDuringStart,
        Import,
        Maintenance
    };

    struct Tally {
        int rounds = 0;
        int midRun = 0;      // the kill ended a running process
        int journalLeft = 0; // a non-empty journal lay next to a table after the kill
        int failures = 0;
        QList<int>
                progress; // check: verdicts printed before the kill; maintenance: passes finished
        int keptOld = 0;  // import: the old partners only
        int tookAll = 0;  // import: old plus every imported one
    };

    struct Round {
        QString folder; // the table's folder
        QString output; // the process's stdout.txt and stderr.txt
        QString program;
        QStringList arguments;
        double expectedSeconds = 0;
        TableSnapshot before;
        QString label;
        bool concurrentStart = false;
        QString began; // the moments the operation began and ended, as the history keeps them
        QString ended;
    };

    void prepare();
    void calibrate();
    // Runs an operation to its end; any other exit code than the expected one stops the test.
    static KilledProcess::Outcome runToEnd(const QString& what, const QString& program,
                                           const QStringList& arguments, const QString& output,
                                           int exitCode);
    void calibrateCheckRuns(const QString& folder, const QString& output);
    void calibrateImport(const QString& folder, const QString& output);
    void calibrateMaintenance(const QString& folder, const QString& output);
    void selfCheck();
    QList<Kind> plan() const;
    static double killMoment(Kind kind, double expectedSeconds, std::mt19937_64& random);
    bool runRound(int number, Kind kind);
    Round setUp(Kind kind, std::mt19937_64& random, std::unique_ptr<LoopbackHttpServer>& server);
    QStringList verify(Kind kind, const Round& round, Tally& tally, const QList<QByteArray>& todays,
                       QString& detail);
    QStringList verifyStartUp(const QString& folder, const TableSnapshot& after);
    static QStringList verifyAddresses(const QList<QJsonObject>& lines, const TableSnapshot& after);
    void printSummary(const QList<Kind>& kinds) const;
    void keepWork();

    QString roundFolder() const;
    static QString kindName(Kind kind);
    [[noreturn]] static void setUpFailure(const QString& what);

    Options options_;
    QTemporaryDir temporary_;
    QString work_;
    QString baseTable_;     // the prepared 300 partners
    QString reversedTable_; // the same, stored last first
    QString bigTable_;      // the prepared partners after the import: the maintenance rounds' start
    QString csvFile_;
    TableSnapshot imported_; // the import's complete result
    QSet<QByteArray> carried_;
    QMap<int, double> checkSeconds_; // by --jobs
    double importSeconds_ = 0;
    double maintainSeconds_ = 0;
    std::map<Kind, Tally> tallies_;
    int failures_ = 0;
};
