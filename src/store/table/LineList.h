#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace Quorvane {

// The line rules of the default-text files and of the memo field: text splits into lines at
// CR LF, at a lone CR and at a lone LF; a break at the very end adds no empty line; a NUL byte
// ends the text. Writing puts CR LF after every line, the last one too.
class LineList
{
public:
    static QStringList split(const QString& text);
    static QStringList fromBytes(const QByteArray& bytes);
    static QString join(const QStringList& lines);
    static QByteArray toBytes(const QStringList& lines);
    // The first line; a list without lines raises "List index out of bounds (0)".
    static QString first(const QStringList& lines);

    // The most a default-text file may hold: far beyond any check text (files of 10 MB are
    // read), and little enough that reading one never takes the memory of a huge one.
    static constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;
    // The longest line a window shows in a memo without freezing while it lays the line out.
    static constexpr qsizetype kMaxShownLine = 64 * 1024;

    // Reads a whole file; a missing or unreadable file raises "Cannot open file <name>". A file
    // larger than kMaxFileBytes raises "<name> holds more than 16 MiB ...", reading no more of
    // it than that. With maxLine, a line longer than that many characters raises "<name> has a
    // line of more than N characters ...": for a text to be shown in a memo.
    static QStringList load(const QString& fileName, qsizetype maxLine = -1);

    // Writes the file anew; failure raises "Cannot create file <name>" and leaves any earlier
    // file as it was.
    static void save(const QString& fileName, const QStringList& lines);
};

} // namespace Quorvane
