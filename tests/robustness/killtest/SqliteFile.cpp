/*
 * Runs SQL through SQLite's C interface and hands the results back as typed bytes. The constructor
 * opens the connection that query() then uses for one statement at a time: prepare, bind, step
 * through the rows, finalize. Errors met on the way go to fail(), which throws with the
 * connection's message.
 */
#include "SqliteFile.h"

#include <QFile>
#include <QScopeGuard>
#include <sqlite3.h>
#include <stdexcept>

using namespace Qt::StringLiterals;

QString StoredValue::shown() const
{
    switch (type) {
    case SQLITE_NULL:
        return u"NULL"_s;
    case SQLITE_TEXT:
        return u'\'' + QString::fromUtf8(bytes).left(60) + (bytes.size() > 60 ? u"...'"_s : u"'"_s);
    case SQLITE_BLOB:
        return u"blob of %1 bytes"_s.arg(bytes.size());
    default:
        return QString::fromUtf8(bytes);
    }
}

SqliteFile::SqliteFile(const QString& path)
{
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db_, SQLITE_OPEN_READWRITE, nullptr)
        != SQLITE_OK)
        fail("cannot open " + QFile::encodeName(path));
    // A lock held by another connection is waited for up to 2 seconds before a statement fails as
    // busy.
    sqlite3_busy_timeout(db_, 2000);
}

SqliteFile::~SqliteFile()
{
    sqlite3_close_v2(db_);
}

QList<StoredRow> SqliteFile::query(const QByteArray& sql, const QList<Parameter>& parameters,
                                   QStringList* columnNames)
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, sql.constData(), int(sql.size()), &statement, nullptr) != SQLITE_OK)
        fail(sql);
    const auto finalize = qScopeGuard([statement] { sqlite3_finalize(statement); });
    for (int i = 0; i < parameters.size(); ++i) {
        const Parameter& parameter = parameters.at(i);
        // Bind positions start at 1. An unset parameter becomes NULL, while an empty byte array is
        // bound as empty text.
        const int bound = parameter ? sqlite3_bind_text(statement, i + 1, parameter->constData(),
                                                        int(parameter->size()), SQLITE_TRANSIENT)
                                    : sqlite3_bind_null(statement, i + 1);
        if (bound != SQLITE_OK)
            fail(sql);
    }
    const int columns = sqlite3_column_count(statement);
    if (columnNames) {
        columnNames->clear();
        for (int c = 0; c < columns; ++c)
            columnNames->append(QString::fromUtf8(sqlite3_column_name(statement, c)));
    }
    QList<StoredRow> rows;
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
        StoredRow row;
        for (int c = 0; c < columns; ++c) {
            StoredValue value;
            // The type is read first because fetching a number as text converts the value, after
            // which SQLite no longer defines its type.
            value.type = sqlite3_column_type(statement, c);
            const void* data = value.type == SQLITE_BLOB
                    ? sqlite3_column_blob(statement, c)
                    : static_cast<const void*>(sqlite3_column_text(statement, c));
            value.bytes = QByteArray(static_cast<const char*>(data),
                                     sqlite3_column_bytes(statement, c));
            row.append(value);
        }
        rows.append(row);
    }
    // The loop ends on any code but SQLITE_ROW; only SQLITE_DONE means the result is complete, so
    // a busy or corrupt file cannot pass for a short one.
    if (step != SQLITE_DONE)
        fail(sql);
    return rows;
}

void SqliteFile::fail(const QByteArray& what) const
{
    throw std::runtime_error(what.toStdString() + ": "
                             + (db_ ? sqlite3_errmsg(db_) : "out of memory"));
}
