/*
 * Runs the command line tool inside the test process and hands back its exit code and what it
 * printed.
 */
#include "CliRun.h"

#include "cli/CliTool.h"
#include "support/TempStream.h"

#include <QJsonDocument>

using namespace Quorvane;

CliRun CliRun::of(const QStringList& arguments)
{
    const TempStream out;
    const TempStream err;
    CliRun run;
    run.exitCode = CliTool(out.get(), err.get())
                           .run(QStringList{QStringLiteral("quorvane-cli")} + arguments);
    // Read only after run has returned, so the output is complete.
    run.out = out.contents();
    run.err = err.contents();
    return run;
}

CliRun CliRun::in(const QString& folder, const QStringList& arguments)
{
    return of(arguments + QStringList{QStringLiteral("--dir"), folder});
}

QList<QJsonObject> CliRun::jsonLines() const
{
    QList<QJsonObject> objects;
    for (const QByteArray& line : out.split('\n')) {
        // Text ending in a line break leaves an empty last piece, which is no object. A line that
        // is not JSON gives an empty object.
        if (!line.isEmpty())
            objects.append(QJsonDocument::fromJson(line).object());
    }
    return objects;
}
