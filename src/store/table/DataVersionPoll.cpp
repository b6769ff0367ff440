#include "store/table/DataVersionPoll.h"

#include "store/table/PartnerTable.h"
#include "store/table/SqlConnection.h"
#include "store/table/SqlDialect.h"
#include "store/table/TableChangeWatch.h"

#include <QSqlQuery>

namespace Quorvane {

using namespace Qt::StringLiterals;

DataVersionPoll::DataVersionPoll(PartnerTable& table, TableChangeWatch& watch, QObject* parent)
    : QObject(parent)
    , table_(table)
    , watch_(watch)
{
    connect(&timer_, &QTimer::timeout, this, [this] { poll(); });
}

void DataVersionPoll::start(std::chrono::milliseconds interval)
{
    // What the table holds now is what its reader has just read: only later commits count.
    connection_ = nullptr;
    poll();
    timer_.start(interval);
}

void DataVersionPoll::stop()
{
    timer_.stop();
}

void DataVersionPoll::poll()
{
    if (!table_.isActive()) {
        connection_ = nullptr;
        return;
    }
    SqlConnection& connection = table_.connection();
    const qint64 version = versionOf(connection);
    if (version < 0)
        return;
    // A table opened again (another connection) starts counting anew: nothing to tell yet.
    const bool sameConnection = connection_ == &connection;
    connection_ = &connection;
    const bool moved = sameConnection && version != version_;
    version_ = version;
    if (moved)
        watch_.noteTableChanged();
}

qint64 DataVersionPoll::versionOf(SqlConnection& connection)
{
    // A server counts other sessions' changes itself and never makes a question wait for a
    // writer; no SQLite pragma may be sent to it (a failed statement would end a transaction
    // under way there).
    if (connection.engine() != SqlDialect::Engine::SQLite) {
        QSqlQuery query(connection.database());
        query.setForwardOnly(true);
        if (!query.exec(SqlDialect::dataVersionQuery(connection.engine())) || !query.next())
            return -1;
        return query.value(0).toLongLong();
    }
    // The version is in the file's header, read under a shared lock: a commit of another
    // program's under way would make the question wait as long as any statement waits. It is
    // asked without waiting instead, and the connection's patience put back after.
    QSqlQuery query(connection.database());
    query.setForwardOnly(true);
    if (!query.exec(u"PRAGMA busy_timeout"_s) || !query.next())
        return -1;
    const int patience = query.value(0).toInt();
    query.finish();
    qint64 version = -1;
    if (query.exec(u"PRAGMA busy_timeout = 0"_s)) {
        query.finish();
        if (query.exec(u"PRAGMA data_version"_s) && query.next())
            version = query.value(0).toLongLong();
        query.finish();
    }
    // The number is the connection's own, never outside input.
    query.exec(u"PRAGMA busy_timeout = %1"_s.arg(patience));
    query.finish();
    return version;
}

} // namespace Quorvane
