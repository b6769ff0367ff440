/*
 * Runs a check in-process and records it twice: Steps stores verdicts and times in the HostileRun
 * as they are handed over, and the JSON printed to a temporary stream is parsed once the run is
 * over.
 */
#include "HostileRun.h"

#include "checker/run/TableRun.h"
#include "cli/CliRunDisplay.h"
#include "store/table/PartnerTable.h"
#include "support/TempStream.h"

#include <QJsonDocument>
#include <cstdio>
#include <memory>
#include <sys/resource.h>

using namespace Quorvane;

using std::chrono::steady_clock;

class HostileRun::Steps : public CliRunDisplay
{
public:
    Steps(HostileRun& run, FILE* out, FILE* err)
        : CliRunDisplay(true, Format::Json, out, err)
        , run_(run)
    {
    }

    void handOver(const PartnerVerdict& verdict) override
    {
        run_.times_.append(std::chrono::duration_cast<std::chrono::milliseconds>(steady_clock::now()
                                                                                 - start_));
        run_.verdicts_.append(verdict);
        CliRunDisplay::handOver(verdict);
    }

    void unlock() override
    {
        // The base class goes first, so ended_ stays false if it throws.
        CliRunDisplay::unlock();
        run_.ended_ = true;
    }

private:
    HostileRun& run_;
    // Set when the display is built, just before the run, so the times include the run's own
    // setup.
    const steady_clock::time_point start_ = steady_clock::now();
};

HostileRun::HostileRun(const QString& folder, const FetchLimits& limits, int jobs)
    : folder_(folder)
    , limits_(limits)
    , jobs_(jobs)
{
}

void HostileRun::execute()
{
    PartnerTable table(folder_);
    table.open();
    const TempStream out;
    const TempStream err;
    Steps display(*this, out.get(), err.get());
    TableRun steps(table, display);
    CheckRun(steps, false, jobs_, limits_).execute();
    failed_ = display.failed();
    output_ = out.contents();
    for (const QByteArray& line : output_.split('\n')) {
        // Output ending in a line break splits into a last empty piece, which would add an empty
        // object and spoil the match with verdicts_.
        if (!line.isEmpty())
            lines_.append(QJsonDocument::fromJson(line).object());
    }
}

qint64 HostileRun::peakResidentBytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return qint64(usage.ru_maxrss) * 1024; // Linux counts it in kilobytes
}
