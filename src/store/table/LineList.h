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

    // Reads a whole file; a missing or unreadable file raises "Cannot open file <name>".
    static QStringList load(const QString& fileName);
    // Writes the file anew; failure raises "Cannot create file <name>" and leaves any earlier
    // file as it was.
    static void save(const QString& fileName, const QStringList& lines);
};

} // namespace Quorvane
