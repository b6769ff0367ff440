#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>

namespace Quorvane {

class PartnerTable;
class SqlConnection;
class TableChangeWatch;

// The embedded file's source of TableChangeWatch: a timer asks the table's own connection for
// SQLite's data version, which moves when another connection (the tool, another window, any
// program) commits to the file and never for this connection's own commits. The question costs
// no read of the table, and is never waited for: while another program holds the file for its
// commit the tick is skipped and the next one asks again.
class DataVersionPoll : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kInterval{250};

    DataVersionPoll(PartnerTable& table, TableChangeWatch& watch, QObject* parent = nullptr);

    // Starts telling of commits made from now on; call it again when the table has been opened
    // again.
    void start(std::chrono::milliseconds interval = kInterval);
    void stop();
    // Asks once now; what each tick does.
    void poll();

private:
    // The connection's data version now, or -1 when the file is busy or cannot be asked.
    static qint64 versionOf(SqlConnection& connection);

    PartnerTable& table_;
    TableChangeWatch& watch_;
    QTimer timer_;
    const SqlConnection* connection_ = nullptr; // the one the version was read on
    qint64 version_ = -1;
};

} // namespace Quorvane
