#pragma once

#include <QByteArray>
#include <QStringList>

// One in-process run of quorvane-cli with its standard output and error caught in temporary
// files. The program name is put in front of the arguments.
struct CliRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;

    static CliRun of(const QStringList& arguments);
};
