#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QIODevice;

namespace Quorvane {

// Partners read from CSV as people and spreadsheets write it, into the table in a folder: all of
// them or, when a row is refused, none. The separator (comma, semicolon or tab) is the one that
// makes the most names of the header row name fields of the table. A row that is entirely empty
// is skipped; a value longer than its field, a bad date or an empty Name, URL or ShortCheck
// refuses the file naming the line. The file is read as it is stored, so its size does not
// matter.
class PartnerImport
{
public:
    struct Options {
        bool update = false;  // change the partners the table has (by Name) instead of adding
        bool prune = false;   // with update: remove the partners the file does not name
        bool dryRun = false;  // change nothing, only say what would change
        bool strict = false;  // refuse columns the table does not have instead of ignoring them
        bool cutLong = false; // cut a value longer than its field instead of refusing it
    };

    struct Result {
        int added = 0;
        int changed = 0;
        int unchanged = 0;
        int removed = 0;
        char separator = ',';
        int moreGarbled = 0; // cells that looked garbled beyond the first kMaxGarbled
    };

    // Cells that look garbled by a spreadsheet are said one by one up to this many; the rest
    // are counted.
    static constexpr int kMaxGarbled = 100;

    // A partner that the import adds, changes or removes (or, in a dry run, would): "add: NAME",
    // "change: NAME: URL, ShortCheck" (in a dry run with the values: "URL 'old' → 'new'") or
    // "remove: NAME", a twin named with its place among the partners of its name, in the order
    // of the file's rows; a new name with the URL of a partner of another name adds "(renamed?
    // ...)".
    using Step = std::function<void(const QString& step)>;
    // What the import warns of as it reads, each naming its line: columns it ignores, every
    // value it cuts (with cutLong) and cells that look garbled by a spreadsheet.
    using Warning = std::function<void(const QString& warning)>;

    PartnerImport(const QString& folder, const Options& options, Step step = {},
                  Warning warning = {});

    // With update, a row stands for the partner of its Name, names compared without regard to
    // case, blanks or the encoding of accents (the partner keeps its own, with a warning). Of
    // twins, the one whose URL the row holds, else, once every row was read, the first left in
    // name order (one of the row's exact name first). The fields of its columns are written
    // where they differ, but for a value that is what a spreadsheet makes of the stored one
    // (SpreadsheetDamage), which stays, with a warning; a row for which the table has no partner
    // adds one. Partners keep their history, and the other fields keep their values. Prune with
    // a file of no rows is refused.
    Result read(QIODevice& input);

private:
    QString folder_;
    Options options_;
    Step step_;
    Warning warning_;
};

} // namespace Quorvane
