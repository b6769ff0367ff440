#pragma once

#include "checker/run/CheckRun.h"

#include <QJsonObject>
#include <QList>
#include <chrono>

// One whole check run over a test folder's table, carried out in-process the way quorvane-cli
// does it (JSON verdict lines), with what each step handed over and when.
class HostileRun
{
public:
    HostileRun(const QString& folder, const Quorvane::FetchLimits& limits,
               int jobs = Quorvane::CheckRun::kDefaultJobs);

    void execute();

    bool ended() const { return ended_; }   // the end steps ran
    bool failed() const { return failed_; } // an error ended the run early
    const QList<Quorvane::PartnerVerdict>& verdicts() const { return verdicts_; }
    const QList<QJsonObject>& lines() const { return lines_; } // the printed verdicts, parsed
    const QByteArray& output() const { return output_; }
    // Time from the start of the run to each verdict.
    const QList<std::chrono::milliseconds>& times() const { return times_; }

    // The process's peak resident memory so far.
    static qint64 peakResidentBytes();

private:
    class Steps;

    QString folder_;
    Quorvane::FetchLimits limits_;
    int jobs_;
    bool ended_ = false;
    bool failed_ = false;
    QList<Quorvane::PartnerVerdict> verdicts_;
    QList<QJsonObject> lines_;
    QByteArray output_;
    QList<std::chrono::milliseconds> times_;
};
