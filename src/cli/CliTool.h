#pragma once

#include "cli/ClientOptions.h"
#include "cli/commands/FindCommand.h"
#include "store/csv/PartnerImport.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <optional>

namespace Quorvane {

class TableRun;

// quorvane-cli: the headless companion of the program, working on the partner table in the
// current folder or the one --dir names.
class CliTool
{
public:
    enum ExitCode {
        Success = 0,
        NotFound = 1,
        UsageOrTableError = 2
    };

    CliTool(FILE* out, FILE* err);

    // Runs the command the arguments name and returns its exit status. A write to out that
    // fails ends the command with "write error: " and the reason, and status 2.
    int run(const QStringList& arguments);

    // Closes out and err as the process ends and returns the exit status then: 2 when closing
    // out failed (said on err) or a write to err failed, code otherwise.
    int closeStreams(int code);

    // What a command takes and how its help describes it.
    struct Command;

private:
    int runArguments(const QStringList& arguments);
    int runCommand(const Command& command, const QStringList& operands, const QString& format,
                   const std::optional<QString>& name, bool crunch, const QString& jobs);
    int usageError(const Command* command, const QString& message);
    int init();
    int list(const QString& format);
    int importCsv(const QString& file);
    QString importSummary(const PartnerImport::Result& result) const;
    int exportCsv(const QString& file);
    int history(const QString& format, const QString& name);
    int report(const QString& file);
    int repair();
    int check(bool crunch, const std::optional<QString>& name, const QString& format, int jobs);
    void tellDesktop(const TableRun& run);
    int find(const FindCommand::Request& request);
    int fail(const QString& message, int code = UsageOrTableError);
    void print(FILE* stream, const QByteArray& bytes);

    FILE* out_;
    FILE* err_;
    QString folder_ = QStringLiteral(".");
    QStringList sites_;            // --site, as compared
    QStringList myPages_;          // --my-page
    bool requireFollowed_ = false; // --require-followed
    bool notify_ = false;          // --notify
    bool readOnly_ = false;        // --read-only: the check writes nothing
    bool keepHistory_ = true;      // not --no-history
    QDateTime since_;              // --since; invalid when not given
    PartnerImport::Options importOptions_;
    bool errFailed_ = false; // a write to err failed
    ClientOptions client_;   // --user-agent, --proxy, --header, --per-host, --host-pause
};

} // namespace Quorvane
