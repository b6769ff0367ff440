// kill_test: proves that the partner table survives SIGKILL at any moment of a check run, an
// import and the start-up maintenance. See README.md for the options and what each round checks.
#include "KillBench.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <cstdio>
#include <random>

using namespace Qt::StringLiterals;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
            u"Kills quorvane-cli check runs and imports and the start-up maintenance with "
            u"SIGKILL at random moments and checks the partner table after each kill."_s);
    parser.addHelpOption();
    const QCommandLineOption seed(u"seed"_s, u"Seed of the random choices (default: a new one)."_s,
                                  u"N"_s);
    const QCommandLineOption rounds(u"rounds"_s, u"Number of rounds (default 100)."_s, u"N"_s,
                                    u"100"_s);
    const QCommandLineOption only(u"round"_s, u"Run only round N of the seed's sequence."_s,
                                  u"N"_s);
    const QCommandLineOption work(
            u"work"_s, u"Work folder, kept afterwards (default: a temporary one)."_s, u"DIR"_s);
    parser.addOptions({seed, rounds, only, work});
    parser.process(app);

    KillBench::Options options;
    // Gathers the verdict on each number parsed below, because toInt() and toULongLong() overwrite
    // ok every time. Without --seed, ok keeps its initial true, so a drawn seed passes.
    bool numbers = true;
    bool ok = true;
    // random_device gives 32 bits; mixing in the clock's milliseconds fills higher bits of the
    // 64-bit seed as well.
    options.seed = parser.isSet(seed)
            ? parser.value(seed).toULongLong(&ok)
            : std::random_device()() ^ quint64(QDateTime::currentMSecsSinceEpoch());
    numbers &= ok;
    options.rounds = parser.value(rounds).toInt(&ok);
    numbers &= ok && options.rounds > 0;
    if (parser.isSet(only)) {
        options.only = parser.value(only).toInt(&ok);
        // Rounds count from 1 and must lie within the sequence: --round 150 alone is refused,
        // since the default is 100 rounds, while --rounds 200 --round 150 is accepted.
        numbers &= ok && options.only >= 1 && options.only <= options.rounds;
    }
    options.workFolder = parser.value(work);
    // A stray positional argument is refused like a bad number, with exit code 2, before a
    // KillBench is built.
    if (!numbers || !parser.positionalArguments().isEmpty()) {
        std::fputs(qPrintable(parser.helpText()), stderr);
        return 2;
    }
    return KillBench(options).run();
}
