#include "support/PostgresServer.h"

#include "fixtures/LoopbackPorts.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
QString binFolder()
{
    const QByteArray given = qgetenv("QV_POSTGRES_BIN");
    return given.isEmpty() ? u"/usr/lib/postgresql/15/bin"_s : QString::fromLocal8Bit(given);
}

// The program as the server's user: as nobody when the tests run as root.
QStringList commandFor(const QString& program, const QStringList& arguments)
{
    QStringList command;
    if (::geteuid() == 0)
        command << u"setpriv"_s << u"--reuid=nobody"_s << u"--regid=nogroup"_s
                << u"--clear-groups"_s << u"--pdeathsig=SIGKILL"_s;
    command << QDir(binFolder()).filePath(program);
    command << arguments;
    return command;
}

void giveToServerUser(const QString& path)
{
    if (::geteuid() != 0)
        return;
    const passwd* user = ::getpwnam("nobody");
    const group* grp = ::getgrnam("nogroup");
    if (user && grp && ::chown(QFile::encodeName(path).constData(), user->pw_uid, grp->gr_gid) != 0)
        qWarning("PostgresServer: cannot give %s to nobody", qPrintable(path));
}

struct Unavailable {
    bool known = false;
    QString why;
};

Unavailable& unavailableState()
{
    static Unavailable state;
    return state;
}

PostgresServer*& sharedServer()
{
    static PostgresServer* server = nullptr;
    return server;
}

int connectionNumber = 0;
} // namespace

PostgresServer::~PostgresServer()
{
    stop();
}

QString PostgresServer::unavailable()
{
    shared();
    return unavailableState().why;
}

PostgresServer* PostgresServer::shared()
{
    Unavailable& state = unavailableState();
    if (state.known)
        return sharedServer();
    state.known = true;
    if (!QFileInfo(QDir(binFolder()).filePath(u"postgres"_s)).isExecutable()) {
        state.why = u"PostgreSQL is not installed (no %1/postgres; Debian's package postgresql)"_s
                            .arg(binFolder());
        return nullptr;
    }
    if (!QSqlDatabase::isDriverAvailable(u"QPSQL"_s)) {
        state.why = u"Qt's PostgreSQL driver is not installed (Debian's package libqt6sql6-psql)"_s;
        return nullptr;
    }
    auto* server = new PostgresServer;
    QString why;
    if (!server->start(why)) {
        state.why = u"the tests' PostgreSQL server did not start: "_s + why;
        delete server;
        return nullptr;
    }
    sharedServer() = server;
    // Stopped with the application, while Qt can still end the process it started.
    qAddPostRoutine([] {
        delete sharedServer();
        sharedServer() = nullptr;
    });
    return server;
}

QString PostgresServer::socketFolder() const
{
    return folder_->path();
}

bool PostgresServer::start(QString& why)
{
    folder_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + u"/qv-postgres-XXXXXX"_s);
    if (!folder_->isValid()) {
        why = u"no temporary folder"_s;
        return false;
    }
    ::chmod(QFile::encodeName(folder_->path()).constData(), 0700);
    giveToServerUser(folder_->path());
    const QString data = folder_->filePath(u"data"_s);

    QProcess initdb;
    const QStringList init = commandFor(u"initdb"_s,
                                        {u"-D"_s, data, u"-U"_s, superuser(), u"-A"_s, u"trust"_s,
                                         u"-E"_s, u"UTF8"_s, u"--locale=C.UTF-8"_s, u"--no-sync"_s,
                                         u"--no-instructions"_s});
    initdb.setProcessChannelMode(QProcess::MergedChannels);
    initdb.setWorkingDirectory(folder_->path());
    initdb.start(init.first(), init.mid(1));
    if (!initdb.waitForFinished(180000) || initdb.exitStatus() != QProcess::NormalExit
        || initdb.exitCode() != 0) {
        why = u"initdb failed: "_s + QString::fromLocal8Bit(initdb.readAll()).trimmed();
        return false;
    }

    port_ = LoopbackPorts::freePort();
    server_ = std::make_unique<QProcess>();
    server_->setProcessChannelMode(QProcess::MergedChannels);
    server_->setStandardOutputFile(folder_->filePath(u"server.log"_s));
    server_->setWorkingDirectory(folder_->path());
    // Durability is the server's business, not the tests': no waiting for the disk.
    const QStringList run = commandFor(
            u"postgres"_s,
            {u"-D"_s, data, u"-h"_s, u"127.0.0.1"_s, u"-p"_s, QString::number(port_), u"-k"_s,
             folder_->path(), u"-c"_s, u"fsync=off"_s, u"-c"_s, u"synchronous_commit=off"_s,
             u"-c"_s, u"full_page_writes=off"_s, u"-c"_s, u"max_connections=200"_s});
    server_->start(run.first(), run.mid(1));
    if (!server_->waitForStarted(30000)) {
        why = u"postgres did not start: "_s + server_->errorString();
        return false;
    }
    return waitUntilReady(why);
}

bool PostgresServer::waitUntilReady(QString& why)
{
    // Ready when it accepts a connection; given up when it has ended or after three minutes
    // (a loaded machine starts it slowly, and nothing asserts on how long it took).
    const QDeadlineTimer deadline(180000);
    const QString name = u"qv-postgres-probe"_s;
    for (;;) {
        if (server_->state() == QProcess::NotRunning) {
            QFile log(folder_->filePath(u"server.log"_s));
            log.open(QIODevice::ReadOnly);
            why = u"postgres ended: "_s + QString::fromLocal8Bit(log.readAll()).trimmed();
            return false;
        }
        bool ready = false;
        {
            QSqlDatabase probe = QSqlDatabase::addDatabase(u"QPSQL"_s, name);
            probe.setHostName(u"127.0.0.1"_s);
            probe.setPort(port_);
            probe.setUserName(superuser());
            probe.setDatabaseName(u"postgres"_s);
            ready = probe.open();
            why = probe.lastError().text();
            probe.close();
        }
        QSqlDatabase::removeDatabase(name);
        if (ready)
            return true;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
}

void PostgresServer::stop()
{
    if (!server_ || server_->state() == QProcess::NotRunning)
        return;
    // The fast shutdown: sessions ended, no checkpoint waited for beyond the last.
    ::kill(pid_t(server_->processId()), SIGINT);
    if (!server_->waitForFinished(60000)) {
        server_->kill();
        server_->waitForFinished(10000);
    }
}

QString PostgresServer::addressOf(const QString& database) const
{
    return u"postgresql://%1@127.0.0.1:%2/%3"_s.arg(superuser()).arg(port_).arg(database);
}

QString PostgresServer::createDatabase()
{
    const QString database
            = u"qv_%1_%2"_s.arg(QCoreApplication::applicationPid()).arg(++databases_);
    const QString name = u"qv-postgres-admin-%1"_s.arg(++connectionNumber);
    QString failure;
    {
        QSqlDatabase admin = QSqlDatabase::addDatabase(u"QPSQL"_s, name);
        admin.setHostName(u"127.0.0.1"_s);
        admin.setPort(port_);
        admin.setUserName(superuser());
        admin.setDatabaseName(u"postgres"_s);
        if (!admin.open()) {
            failure = admin.lastError().text();
        } else {
            QSqlQuery query(admin);
            if (!query.exec(
                        u"CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8'"_s.arg(database)))
                failure = query.lastError().text();
        }
        admin.close();
    }
    QSqlDatabase::removeDatabase(name);
    if (!failure.isEmpty())
        qFatal("PostgresServer: cannot create database %s: %s", qPrintable(database),
               qPrintable(failure));
    return addressOf(database);
}

QString PostgresServer::superuser()
{
    return u"quorvane"_s;
}
