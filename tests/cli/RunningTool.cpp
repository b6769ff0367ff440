#include "RunningTool.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

void RunningTool::start(const QStringList& arguments)
{
    process->start(QStringLiteral(QV_CLI_PATH), arguments);
    ASSERT_TRUE(process->waitForStarted(kWaitMs));
}

void RunningTool::read()
{
    out += process->readAllStandardOutput();
    err += process->readAllStandardError();
}

bool RunningTool::ended()
{
    return process->state() == QProcess::NotRunning || process->waitForFinished(0);
}

bool RunningTool::waitToSay(const QByteArray& text)
{
    for (int waited = 0; waited < kWaitMs; waited += 100) {
        read();
        if (err.contains(text))
            return true;
        if (ended())
            return false;
        process->waitForReadyRead(100);
    }
    return false;
}

int RunningTool::finish()
{
    // waitForFinished says false for a process already seen to end.
    if (process->state() != QProcess::NotRunning) {
        EXPECT_TRUE(process->waitForFinished(kWaitMs));
    }
    read();
    return process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
}

QList<QJsonObject> RunningTool::lines() const
{
    QList<QJsonObject> objects;
    for (const QByteArray& line : out.split('\n')) {
        if (!line.isEmpty())
            objects.append(QJsonDocument::fromJson(line).object());
    }
    return objects;
}
