// scale_data: the files the scale benchmarks work on, made quickly.
//
//   scale_data table DIR COUNT PORT [linked]
//                                    fills DIR's partner table (made by `quorvane-cli init`) with
//                                    COUNT partners on p<i>.localhost:PORT, in one transaction;
//                                    with `linked` each LongCheck holds the link to me.localhost, so
//                                    that the run makes the link report
//   scale_data pages DIR COUNT       writes every partner's page, DIR/p<i>.html, for nginx
//   scale_data real-pages DIR COUNT FOLDER [lacking]
//                                    the same from the *.html files under FOLDER (in name order,
//                                    cycled), each with the partner's link and minimum text put
//                                    in (with `lacking`, as they are: neither link nor text);
//                                    prints how many files and their sizes
//   scale_data urls FILE COUNT PORT [robots]
//                                    writes a curl config fetching the same COUNT pages (with
//                                    robots, each followed by its host's robots.txt)
//   scale_data stamped DIR           prints how many of DIR's partners have a LastFound date, and of
//                                    how many
//   scale_data fsync DIR             prints the median time in ms of a small write and fsync in DIR,
//                                    which is what every durable commit waits for
//   scale_data default-jobs          prints how many fetches a run keeps in flight by default
#include "PartnerPage.h"

#include "checker/run/CheckRun.h"
#include "store/table/TableFile.h"

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

using namespace Quorvane;

namespace {

[[noreturn]] void usage()
{
    std::fprintf(
            stderr,
            "usage: scale_data table DIR COUNT PORT [linked] | pages DIR COUNT | real-pages DIR "
            "COUNT FOLDER [lacking] | urls FILE COUNT PORT [robots] | stamped DIR | fsync DIR | "
            "default-jobs\n");
    std::exit(2);
}

[[noreturn]] void fail(const std::string& message)
{
    std::fprintf(stderr, "scale_data: %s\n", message.c_str());
    std::exit(1);
}

long number(const char* text, long low, long high)
{
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value < low || value > high)
        usage();
    return value;
}

void check(sqlite3* db, int result, const char* what)
{
    if (result != SQLITE_OK && result != SQLITE_DONE && result != SQLITE_ROW)
        fail(std::string(what) + ": " + sqlite3_errmsg(db));
}

void fillTable(const std::string& folder, long count, unsigned port, bool linked)
{
    const std::string file = TableFile::path(QString::fromStdString(folder)).toStdString();
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        fail("cannot open " + file + (db ? std::string(": ") + sqlite3_errmsg(db) : std::string()));
    check(db, sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), "begin");
    sqlite3_stmt* insert = nullptr;
    check(db,
          sqlite3_prepare_v2(db,
                             "INSERT INTO Pellora (Name, URL, ShortCheck, LongCheck, ContactName, "
                             "ContactCompany, "
                             "Contactemail, ContactPhone, Added, LastFound) "
                             "VALUES (?, ?, ?, ?, ?, ?, ?, '+44 1632 960000', '2020-01-01', NULL)",
                             -1, &insert, nullptr),
          "prepare");
    for (long i = 0; i < count; ++i) {
        const std::string label = PartnerPage::label(i);
        const std::string texts[] = {
                PartnerPage::name(i),
                PartnerPage::url(i, port),
                PartnerPage::shortCheck(label),
                "Contact " + std::to_string(i),
                "Company " + std::to_string(i) + " Ltd",
                "webmaster@" + label + ".example",
        };
        // Parameter 4 is LongCheck, bound below.
        for (int k = 0; k < 6; ++k)
            check(db,
                  sqlite3_bind_text(insert, k < 3 ? k + 1 : k + 2, texts[k].c_str(),
                                    int(texts[k].size()), SQLITE_TRANSIENT),
                  "bind");
        check(db,
              linked ? sqlite3_bind_text(insert, 4, PartnerPage::kLink.c_str(),
                                         int(PartnerPage::kLink.size()), SQLITE_STATIC)
                     : sqlite3_bind_null(insert, 4),
              "bind");
        check(db, sqlite3_step(insert), "insert");
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    check(db, sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), "commit");
    sqlite3_close(db);
}

void countStamped(const std::string& folder)
{
    const std::string file = TableFile::path(QString::fromStdString(folder)).toStdString();
    sqlite3* db = nullptr;
    // Read-write: a run stopped in the middle may have left a journal, which the open rolls back
    // as the program's next open would.
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        fail("cannot open " + file);
    sqlite3_stmt* query = nullptr;
    check(db,
          sqlite3_prepare_v2(db, "SELECT COUNT(LastFound), COUNT(*) FROM Pellora", -1, &query,
                             nullptr),
          "prepare");
    if (sqlite3_step(query) != SQLITE_ROW)
        fail(std::string("count: ") + sqlite3_errmsg(db));
    std::printf("%lld %lld\n", sqlite3_column_int64(query, 0), sqlite3_column_int64(query, 1));
    sqlite3_finalize(query);
    sqlite3_close(db);
}

void writeFile(const std::string& path, const std::string& text)
{
    FILE* out = std::fopen(path.c_str(), "w");
    if (!out || std::fwrite(text.data(), 1, text.size(), out) != text.size()
        || std::fclose(out) != 0)
        fail("cannot write " + path);
}

void writePages(const std::string& folder, long count)
{
    for (long i = 0; i < count; ++i) {
        const std::string label = PartnerPage::label(i);
        writeFile(folder + "/" + label + ".html", PartnerPage::html(label));
    }
}

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof())
        fail("cannot read " + path.string());
    return text;
}

// The *.html files under folder (symbolic links followed), in name order.
std::vector<std::string> realPages(const std::string& folder)
{
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    std::error_code error;
    for (fs::recursive_directory_iterator
                 it(folder, fs::directory_options::follow_directory_symlink, error),
         end;
         !error && it != end; it.increment(error)) {
        if (it->is_regular_file() && it->path().extension() == ".html")
            files.push_back(it->path());
    }
    if (error)
        fail("cannot list " + folder + ": " + error.message());
    std::sort(files.begin(), files.end());
    std::vector<std::string> pages;
    for (const fs::path& file : files)
        pages.push_back(readFile(file));
    return pages;
}

void writeRealPages(const std::string& folder, long count, const std::string& source, bool lacking)
{
    const std::vector<std::string> pages = realPages(source);
    if (pages.empty())
        fail("no *.html files under " + source);
    for (long i = 0; i < count; ++i) {
        const std::string label = PartnerPage::label(i);
        const std::string& page = pages[std::size_t(i) % pages.size()];
        writeFile(folder + "/" + label + ".html",
                  lacking ? page : PartnerPage::withPartnerLink(page, label));
    }
    std::vector<std::size_t> sizes;
    double total = 0;
    for (const std::string& page : pages) {
        sizes.push_back(page.size());
        total += double(page.size());
    }
    std::sort(sizes.begin(), sizes.end());
    std::printf("%zu files, %zu to %zu bytes, median %zu, mean %.0f\n", pages.size(), sizes.front(),
                sizes.back(), sizes[sizes.size() / 2], total / double(pages.size()));
}

// With robots, each page is followed by its host's robots.txt, which a check with the link
// report reads once per host.
void writeUrls(const std::string& file, long count, unsigned port, bool robots)
{
    std::string config;
    for (long i = 0; i < count; ++i) {
        config += "url = \"" + PartnerPage::url(i, port) + "\"\noutput = \"/dev/null\"\n";
        if (robots)
            config += "url = \"http://" + PartnerPage::label(i) + ".localhost:"
                    + std::to_string(port) + "/robots.txt\"\noutput = \"/dev/null\"\n";
    }
    writeFile(file, config);
}

void timeSync(const std::string& folder)
{
    const std::string file = folder + "/fsync-probe";
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        fail("cannot write " + file);
    std::vector<double> samples;
    const std::string block(4096, 'x');
    for (int round = 0; round < 31; ++round) {
        const auto start = std::chrono::steady_clock::now();
        if (pwrite(fd, block.data(), block.size(), 0) != ssize_t(block.size()) || fsync(fd) != 0)
            fail("cannot sync " + file);
        samples.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                        .count());
    }
    close(fd);
    unlink(file.c_str());
    std::sort(samples.begin(), samples.end());
    std::printf("%.2f\n", samples[samples.size() / 2]);
}

} // namespace

int main(int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    constexpr long kMostPartners = 10'000'000;
    if (command == "table" && (argc == 5 || (argc == 6 && std::strcmp(argv[5], "linked") == 0)))
        fillTable(argv[2], number(argv[3], 0, kMostPartners), unsigned(number(argv[4], 1, 65535)),
                  argc == 6);
    else if (command == "pages" && argc == 4)
        writePages(argv[2], number(argv[3], 0, kMostPartners));
    else if (command == "real-pages"
             && (argc == 5 || (argc == 6 && std::strcmp(argv[5], "lacking") == 0)))
        writeRealPages(argv[2], number(argv[3], 0, kMostPartners), argv[4], argc == 6);
    else if (command == "urls" && (argc == 5 || (argc == 6 && std::strcmp(argv[5], "robots") == 0)))
        writeUrls(argv[2], number(argv[3], 0, kMostPartners), unsigned(number(argv[4], 1, 65535)),
                  argc == 6);
    else if (command == "stamped" && argc == 3)
        countStamped(argv[2]);
    else if (command == "fsync" && argc == 3)
        timeSync(argv[2]);
    else if (command == "default-jobs" && argc == 2)
        std::printf("%d\n", CheckRun::kDefaultJobs);
    else
        usage();
    return 0;
}
