#pragma once

#include "support/TestFolder.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>

// Puts a program of the given name first on PATH (or alone on it) that writes its arguments,
// each ended by a NUL, to a file, and exits with the given status; restores PATH when it goes.
class FakeMailProgram
{
public:
    FakeMailProgram(const TestFolder& folder, const QString& program, bool alone, int status = 0)
        : log_(folder.filePath(QStringLiteral("arguments")))
        , oldPath_(qgetenv("PATH"))
    {
        const QString bin = folder.filePath(QStringLiteral("bin"));
        QDir().mkpath(bin);
        QFile script(bin + u'/' + program);
        script.open(QIODevice::WriteOnly);
        script.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > '"
                     + log_.toUtf8() + "'\nexit " + QByteArray::number(status) + "\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", alone ? bin.toUtf8() : bin.toUtf8() + ':' + oldPath_);
    }
    ~FakeMailProgram() { qputenv("PATH", oldPath_); }

    bool called() const { return QFile::exists(log_); }
    QStringList arguments() const
    {
        QFile file(log_);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList arguments;
        for (const QByteArray& argument : file.readAll().split('\0'))
            arguments.append(QString::fromUtf8(argument));
        arguments.removeLast(); // after the last NUL
        return arguments;
    }

private:
    QString log_;
    QByteArray oldPath_;
};
