#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

struct sqlite3;

// A value as SQLite stores it: its storage class and its bytes (text as UTF-8, numbers as the
// engine's text for them), so two values compare equal only when they are stored alike.
struct StoredValue {
    int type = 5; // SQLITE_NULL
    QByteArray bytes;

    bool operator==(const StoredValue&) const = default;
    bool isNull() const { return type == 5; }
    QString shown() const;
};

using StoredRow = QList<StoredValue>;

// One connection of the plain SQLite library to an existing table file, independent of Qt and
// of the program's code. It opens for reading and writing, never creating: a journal that a
// killed writer left behind is rolled back on the first read, as the program's next open would.
// Errors raise std::runtime_error with the engine's message.
class SqliteFile
{
public:
    using Parameter = std::optional<QByteArray>; // text, or NULL when empty

    explicit SqliteFile(const QString& path);
    ~SqliteFile();
    SqliteFile(const SqliteFile&) = delete;
    SqliteFile& operator=(const SqliteFile&) = delete;

    // Runs one statement with text or NULL parameters and returns every row it gives.
    QList<StoredRow> query(const QByteArray& sql, const QList<Parameter>& parameters = {},
                           QStringList* columnNames = nullptr);

private:
    [[noreturn]] void fail(const QByteArray& what) const;

    sqlite3* db_ = nullptr;
};
