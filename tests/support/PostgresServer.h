#pragma once

#include <QString>
#include <QtGlobal>
#include <memory>

class QProcess;
class QTemporaryDir;

// A PostgreSQL server of the tests' own: a cluster made by initdb in a temporary folder,
// listening on 127.0.0.1 at a free port and on a unix socket in that folder, with trust
// authentication for its one superuser. It is started on first use, once per test program, and
// stopped when the program ends (and, through the process's death signal, when it is killed).
// Tests run as root here and in CI, and PostgreSQL refuses to run as root: the server then runs
// as the unprivileged user nobody, in a folder it owns.
//
// Where Debian's postgresql package or Qt's PostgreSQL driver is missing, shared() is null and
// unavailable() says why, for GTEST_SKIP.
class PostgresServer
{
public:
    ~PostgresServer();
    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;

    // The server, started on the first call; null when it cannot be.
    static PostgresServer* shared();
    static QString unavailable();

    quint16 port() const { return port_; }
    QString socketFolder() const;
    static QString superuser();

    // A new, empty database of its own; returns its address
    // (postgresql://quorvane@127.0.0.1:PORT/NAME).
    QString createDatabase();
    // The address of the database of that name.
    QString addressOf(const QString& database) const;

private:
    PostgresServer() = default;
    bool start(QString& why);
    void stop();
    bool waitUntilReady(QString& why);

    std::unique_ptr<QTemporaryDir> folder_;
    std::unique_ptr<QProcess> server_;
    quint16 port_ = 0;
    int databases_ = 0;
};
