/*
 * Compares names in memory the way SQLite's binary collation sorts them. Values are first ranked
 * by storage kind, and only two of the same kind are compared by content. Row ids settle equal
 * names, so distinct records always have a definite order.
 */
#include "store/table/NameOrder.h"

#include <QByteArray>
#include <cstring>

namespace Quorvane {

namespace {

// The order of the enumerators is the sort order between kinds: compare subtracts their values.
enum class Kind {
    Null,
    Number,
    Text,
    Blob
};

Kind kindOf(const QVariant& value)
{
    // A null string is stored as NULL, the way Qt's driver binds it.
    if (value.isNull() || (value.typeId() == QMetaType::QString && value.toString().isNull()))
        return Kind::Null;
    switch (value.typeId()) {
    case QMetaType::QString:
        return Kind::Text;
    case QMetaType::QByteArray:
        return Kind::Blob;
    default:
        return Kind::Number;
    }
}

// Surrogates (U+D800..U+DFFF) stand for code points above U+FFFF, so they sort after the
// units U+E000..U+FFFF even though their own numbers are lower.
int codePointRank(char16_t unit)
{
    // The two ranges swap places without overlapping: D800..DFFF becomes F800..FFFF, and
    // E000..FFFF becomes D800..F7FF. So D83D ranks as F83D, above FFFD, which ranks as F7FD.
    if (unit >= 0xD800 && unit <= 0xDFFF)
        return unit + 0x2000;
    if (unit >= 0xE000)
        return unit - 0x800;
    return unit;
}

int compareText(QStringView a, QStringView b)
{
    const qsizetype common = qMin(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        const char16_t x = a.at(i).unicode();
        const char16_t y = b.at(i).unicode();
        // Only the first differing unit decides, so the rank is worked out once per comparison at
        // most.
        if (x != y)
            return codePointRank(x) - codePointRank(y);
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

int compareBytes(const QByteArray& a, const QByteArray& b)
{
    // memcmp compares bytes as unsigned, so 0x80 sorts after 0x7F. When one value is a prefix of
    // the other, the shorter comes first.
    const int byBytes = std::memcmp(a.constData(), b.constData(), size_t(qMin(a.size(), b.size())));
    if (byBytes != 0)
        return byBytes;
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

} // namespace

namespace NameOrder {

int compare(const QVariant& a, const QVariant& b)
{
    const Kind kindA = kindOf(a);
    const Kind kindB = kindOf(b);
    if (kindA != kindB)
        return int(kindA) - int(kindB);
    switch (kindA) {
    case Kind::Null:
        return 0;
    case Kind::Number: {
        const double x = a.toDouble();
        const double y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case Kind::Text:
        return compareText(a.toString(), b.toString());
    case Kind::Blob:
        return compareBytes(a.toByteArray(), b.toByteArray());
    }
    return 0;
}

// A strict order: a record does not sort before itself, as sorted searches and insertions require.
bool sortsBefore(const QVariant& name, qint64 rowid, const QVariant& otherName, qint64 otherRowid)
{
    const int byName = compare(name, otherName);
    return byName != 0 ? byName < 0 : rowid < otherRowid;
}

} // namespace NameOrder

} // namespace Quorvane
