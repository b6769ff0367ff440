#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// Makes a file or folder unchangeable, even for root (tests run as root, so permissions alone
// do not stop writes), and changeable again when it goes. works() is false where the file
// system has no such attribute; a test then skips.
class Immutable
{
public:
    explicit Immutable(const QString& path)
        : path_(path)
        , works_(chattr(u"+i"))
    {
    }
    ~Immutable()
    {
        if (works_)
            chattr(u"-i");
    }
    Immutable(const Immutable&) = delete;
    Immutable& operator=(const Immutable&) = delete;

    bool works() const { return works_; }

private:
    bool chattr(QStringView flag) const
    {
        QProcess process;
        process.start(QStringLiteral("chattr"), {flag.toString(), path_});
        return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit
                && process.exitCode() == 0;
    }

    QString path_;
    bool works_;
};
