#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QStringList>

// One in-process run of quorvane-cli with its standard output and error caught in temporary
// files. The program name is put in front of the arguments.
struct CliRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;

    static CliRun of(const QStringList& arguments);
    // The same, on the partner table in folder (--dir).
    static CliRun in(const QString& folder, const QStringList& arguments);

    // Standard output read as JSON lines, one object per line.
    QList<QJsonObject> jsonLines() const;
};
