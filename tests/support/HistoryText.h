#pragma once

#include <QByteArray>
#include <QList>

// The text of `quorvane-cli history` split into its check and event lines, without the record
// lines ("record\tNAME\t...") it ends with, one a partner listed; and those record lines alone.
namespace HistoryText {

inline QList<QByteArray> lines(const QByteArray& out, bool records)
{
    QList<QByteArray> kept;
    for (const QByteArray& line : out.trimmed().split('\n')) {
        if (!line.isEmpty() && line.startsWith("record\t") == records)
            kept.append(line);
    }
    return kept;
}

inline QList<QByteArray> checkLines(const QByteArray& out)
{
    return lines(out, false);
}

inline QList<QByteArray> recordLines(const QByteArray& out)
{
    return lines(out, true);
}

inline QByteArray withoutRecords(const QByteArray& out)
{
    QByteArray text;
    for (const QByteArray& line : checkLines(out))
        text += line + '\n';
    return text;
}

} // namespace HistoryText
