#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <future>
#include <mutex>
#include <thread>

// Another program's write lock on a table file: a connection of its own, on a thread of its
// own, holds BEGIN IMMEDIATE from construction until release() (or the end of the object).
// Readers go on meanwhile; a writer waits for it.
class TableLock
{
public:
    explicit TableLock(const QString& file)
    {
        std::promise<bool> locked;
        std::future<bool> isLocked = locked.get_future();
        holder_ = std::thread([this, file, &locked] {
            const QString name = QStringLiteral("table-lock");
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
                db.setDatabaseName(file);
                const bool held
                        = db.open() && QSqlQuery(db).exec(QStringLiteral("BEGIN IMMEDIATE"));
                locked.set_value(held);
                if (held) {
                    released_.wait();
                    QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
                }
                db.close();
            }
            QSqlDatabase::removeDatabase(name);
        });
        held_ = isLocked.get();
    }
    ~TableLock()
    {
        release();
        holder_.join();
    }
    TableLock(const TableLock&) = delete;
    TableLock& operator=(const TableLock&) = delete;

    bool held() const { return held_; }
    // Lets the lock go; callable from any thread, once or more.
    void release()
    {
        std::call_once(releaseOnce_, [this] { release_.set_value(); });
    }

private:
    std::promise<void> release_;
    std::shared_future<void> released_ = release_.get_future().share();
    std::once_flag releaseOnce_;
    std::thread holder_;
    bool held_ = false;
};
