#pragma once

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QString>

// What the render tests share: whether Chromium is here to render with, and how many processes
// of the browsers that renders started are still running. A render's profile folder is made in
// the temporary folder (TMPDIR), and the browser and its helpers carry it on their command
// lines, so a test that gives the renders a temporary folder of its own counts only its own.
namespace RenderFixture {

inline bool chromiumInstalled()
{
    return !QStandardPaths::findExecutable(QStringLiteral("chromium")).isEmpty();
}

inline int browsersRunningIn(const QString& folder)
{
    int running = 0;
    const QStringList processes = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& process : processes) {
        QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(process));
        if (commandLine.open(QIODevice::ReadOnly)
            && commandLine.readAll().contains(folder.toUtf8() + "/quorvane-render-"))
            ++running;
    }
    return running;
}

} // namespace RenderFixture
