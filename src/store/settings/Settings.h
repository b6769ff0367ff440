#pragma once

#include "store/settings/ClientSettings.h"
#include "store/settings/FindSettings.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariant>
#include <optional>
#include <utility>

namespace Quorvane {

// The settings file quorvane.ini in the data folder (beside Pellora.db), which the window, the
// tool and the daily check share. An INI file through QSettings:
//
//   [client]
//   user_agent="Mozilla/5.0 (X11; Linux x86_64; rv:128.0) Gecko/20100101 Firefox/128.0"
//   proxy=none                 (or environment, or an address such as http://proxy:3128)
//   proxy_user=...             (with a given proxy that asks for credentials)
//   proxy_password=...
//   headers\1\line="Accept-Language: de, en;q=0.5"
//   headers\size=1
//   per_host=2                 (connections to one host, 1 to 16)
//   host_pause=0.5             (seconds between two requests to one host, 0 to 60)
//   http_version=1.0           (or newest)
//   render=auto                (never, auto: load a page in headless Chromium and judge what
//                               its scripts built when the page as sent lacks the texts or the
//                               link and holds scripts, or always; QUORVANE_RENDER overrides)
//   render_limit=20            (seconds one page's render may take, above 0 up to 300)
//   render_without_sandbox=false (as root Chromium's sandbox cannot run: true renders without)
//   render_program=            (the browser; empty for chromium on the PATH)
//
//   [find]
//   pages=300                  (requests a search of a partner's site makes at most, 1 to 10000)
//   pause=1                    (seconds between two of its requests to the host, 0 to 60)
//
//   [mine]
//   pages\1\url=https://example.com/partners.html   (the user's own links pages: each run
//   pages\size=1                                     reads them once and tells, per partner,
//                                                    whether one of them links to its site)
//
//   [crawler]
//   look=false                 (true: a page is looked at once more as a search engine's
//                               crawler asks for it, on a connection of its own)
//
//   [database]
//   url=postgresql://user@host:5432/dbname   (the partner table and its history in that
//                               PostgreSQL database rather than in Pellora.db beside this file;
//                               QUORVANE_DATABASE and the tool's --database stand for it. Never
//                               with a password: libpq reads it from ~/.pgpass or PGPASSWORD)
//
//   [reminder]
//   subject=...                (the mail asking a partner for the link back; placeholders
//   body=...                    {contact} {site} {page} {missing_since} {my_page} {link_html})
//
// The file may hold a password, so it is written readable and writable by its owner only, and
// one found readable by others is made so when it is read.
class Settings
{
public:
    static constexpr QStringView kFileName = u"quorvane.ini";

    struct Read {
        ClientSettings client;
        FindSettings find;
        QStringList myPages; // [mine] pages: http and https addresses
        // One line per value that could not be used (its default stays): of the [client] and
        // [mine] sections, and apart those of [find] and [reminder], which only the search and
        // the reminder need.
        QStringList problems;
        QStringList findProblems;
        bool holdsPassword = false; // the file holds a proxy's password, in either place
        // The file's own render mode when QUORVANE_RENDER stands for it in client.render.
        std::optional<ClientSettings::Render> fileRender;
    };

    static QString path(const QString& folder);
    // The settings of the folder's file; a missing file gives the defaults.
    static Read read(const QString& folder);
    // The same, but a value that cannot be used is an error (QvError) that names the file.
    static ClientSettings load(const QString& folder);
    // The user's own links pages, an address that cannot be used an error likewise.
    static QStringList loadMyPages(const QString& folder);
    // Why an address cannot be one of the user's links pages, or empty when it can.
    static QString myPageFault(const QString& address);
    // The search and reminder settings, a value that cannot be used an error likewise.
    static FindSettings loadFind(const QString& folder);
    // Writes every client setting (the crawler's look among them) but the render's (which the
    // file keeps as they were), and,
    // when given, the user's own links pages, leaving the other sections as they are. Throws
    // QvError when a setting or a page has a fault or the file cannot be written; nothing is
    // written then.
    static void save(const QString& folder, const ClientSettings& settings);
    static void save(const QString& folder, const ClientSettings& settings,
                     const QStringList& myPages);
    // The same, with further values of other sections written beside them, each under its key
    // ("agreement/answer_days"), as the caller checked them.
    using Values = QList<std::pair<QString, QVariant>>;
    static void save(const QString& folder, const ClientSettings& settings,
                     const QStringList& myPages, const Values& more);

    // [database] url, trimmed; empty when the table is Pellora.db beside the file. An address
    // that holds a password is refused (QvError naming the file): it belongs in ~/.pgpass.
    static QString databaseAddress(const QString& folder);
    // Writes [database] url, or removes it for an empty address, leaving the rest of the file
    // as it is. Refuses an address that holds a password, writing nothing.
    static void saveDatabaseAddress(const QString& folder, const QString& address);
    // Why an address cannot be kept in the file, or empty when it can.
    static QString databaseAddressFault(const QString& address);

private:
    static void write(const QString& folder, const ClientSettings& settings,
                      const QStringList* myPages, const Values& more = {});
};

} // namespace Quorvane
