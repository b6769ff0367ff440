#include "store/table/LineList.h"

#include "text/QvError.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace Quorvane {

using namespace Qt::StringLiterals;

QStringList LineList::split(const QString& text)
{
    QStringList lines;
    const qsizetype nul = text.indexOf(QChar(0));
    const qsizetype end = nul < 0 ? text.size() : nul;
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < end) {
        const QChar c = text.at(i);
        if (c == u'\r' || c == u'\n') {
            lines.append(text.mid(start, i - start));
            if (c == u'\r' && i + 1 < end && text.at(i + 1) == u'\n')
                ++i;
            start = ++i;
        } else {
            ++i;
        }
    }
    if (start < end)
        lines.append(text.mid(start, end - start));
    return lines;
}

QStringList LineList::fromBytes(const QByteArray& bytes)
{
    // Cut at the NUL before decoding, so that nothing after it is even looked at.
    const qsizetype nul = bytes.indexOf('\0');
    return split(QString::fromUtf8(nul < 0 ? bytes : bytes.left(nul)));
}

QString LineList::join(const QStringList& lines)
{
    QString text;
    for (const QString& line : lines) {
        text += line;
        text += u"\r\n"_s;
    }
    return text;
}

QByteArray LineList::toBytes(const QStringList& lines)
{
    return join(lines).toUtf8();
}

QString LineList::first(const QStringList& lines)
{
    if (lines.isEmpty())
        throw QvError(u"List index out of bounds (0)"_s);
    return lines.first();
}

QStringList LineList::load(const QString& fileName, qsizetype maxLine)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw QvError(u"Cannot open file %1"_s.arg(fileName));
    // One byte beyond the bound tells a file that is too large, whatever its size claims (a
    // pipe or a file still growing has none to trust).
    const QByteArray bytes = file.read(kMaxFileBytes + 1);
    if (file.error() != QFileDevice::NoError)
        throw QvError(u"Cannot open file %1"_s.arg(fileName));
    if (bytes.size() > kMaxFileBytes)
        throw QvError(u"%1 holds more than %2 MiB, more than a default text may; it is neither "
                      u"shown nor used, and left as it is"_s.arg(fileName)
                              .arg(kMaxFileBytes / (1024 * 1024)));
    QStringList lines = fromBytes(bytes);
    if (maxLine >= 0) {
        for (const QString& line : std::as_const(lines)) {
            if (line.size() > maxLine)
                throw QvError(u"%1 has a line of more than %2 characters, more than can be "
                              u"shown; it is left as it is"_s.arg(fileName)
                                      .arg(maxLine));
        }
    }
    return lines;
}

void LineList::save(const QString& fileName, const QStringList& lines)
{
    const QFileInfo info(fileName);
    // The new text goes to a temporary file that replaces the old one only once it is complete,
    // so a failed write never leaves a half-written file. A write-protected file stays protected.
    if (info.exists() && !info.isWritable())
        throw QvError(u"Cannot create file %1"_s.arg(fileName));
    QSaveFile file(fileName);
    const QByteArray bytes = toBytes(lines);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw QvError(u"Cannot create file %1"_s.arg(fileName));
}

} // namespace Quorvane
