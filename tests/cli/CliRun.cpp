#include "CliRun.h"

#include "cli/CliTool.h"

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace {
using File = std::unique_ptr<FILE, int (*)(FILE*)>;

File temporaryFile()
{
    File file(std::tmpfile(), &std::fclose);
    if (!file)
        throw std::runtime_error("cannot create a temporary file");
    return file;
}

QByteArray contents(FILE* file)
{
    std::fflush(file);
    std::rewind(file);
    QByteArray bytes;
    char buffer[4096];
    size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.append(buffer, qsizetype(count));
    return bytes;
}
} // namespace

CliRun CliRun::of(const QStringList& arguments)
{
    File out = temporaryFile();
    File err = temporaryFile();
    CliRun run;
    run.exitCode = CliTool(out.get(), err.get()).run(QStringList{QStringLiteral("quorvane-cli")} + arguments);
    run.out = contents(out.get());
    run.err = contents(err.get());
    return run;
}
