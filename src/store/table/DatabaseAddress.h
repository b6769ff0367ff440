#pragma once

#include <QString>
#include <QStringList>

namespace Quorvane {

// A PostgreSQL database's address as libpq writes it: postgresql://user@host:port/dbname, with
// libpq's parameters after a '?' (sslmode, service, a unix socket folder as host=/run/x, ...).
// Only the parts the address names are given to the driver, so that libpq's own conventions
// fill in the rest: the password from ~/.pgpass or PGPASSWORD, a service from the service file,
// its default host, port and user.
//
// A password written into an address is kept in memory only: shown() replaces it, so every
// message, file name and log line uses shown(), and the settings file refuses an address that
// carries one (hasPassword()).
class DatabaseAddress
{
public:
    DatabaseAddress() = default;

    // Whether the text is meant as a database address (postgresql:// or postgres://) rather
    // than a folder or file.
    static bool isAddress(const QString& text);
    // Reads an address; raises QvError naming it (shown, never with its password) and what is
    // wrong with it.
    static DatabaseAddress parse(const QString& text);
    // Every password of an address in a text (a message of the driver, say) replaced.
    static QString redact(const QString& text);

    bool isValid() const { return !text_.isEmpty(); }
    // The address as given, password and all: for connecting only.
    QString text() const { return text_; }
    // The address with its password replaced by "***": for anything a person may see.
    QString shown() const;
    bool hasPassword() const { return !password_.isEmpty(); }
    // The same address without its password, to be kept where others may read it.
    QString withoutPassword() const;

    QString host() const { return host_; }
    int port() const { return port_; } // -1 when the address names none
    QString databaseName() const { return databaseName_; }
    QString userName() const { return userName_; }
    QString password() const { return password_; }
    // libpq parameters beside host, port, dbname, user and password, as key=value.
    QStringList options() const { return options_; }

    // The sentence that says where a password belongs instead of the address.
    static QString passwordAdvice();

    friend bool operator==(const DatabaseAddress& a, const DatabaseAddress& b)
    {
        return a.text_ == b.text_;
    }

private:
    QString text_;
    QString host_;
    int port_ = -1;
    QString databaseName_;
    QString userName_;
    QString password_;
    QStringList options_;
};

} // namespace Quorvane
