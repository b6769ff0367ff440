/*
 * Keeps row ids and names in two parallel lists, with a hash from row id back to position, so that
 * one changed record can be placed without reading the table again. Appending fills them and tests
 * whether the order is NameOrder's; binary search, and so placing a record, relies on that. Every
 * change to the lists must renumber the hash over the positions that shifted.
 */
#include "store/table/RecordOrder.h"

#include "store/table/NameOrder.h"

#include <limits>

namespace Quorvane {

void RecordOrder::clear()
{
    rowids_.clear();
    positions_.clear();
    names_.clear();
    updatesInPlace_ = true;
}

void RecordOrder::append(qint64 rowid, const QVariant& name)
{
    // Once one pair is out of order the flag stays false until clear(), whatever follows.
    if (updatesInPlace_ && !rowids_.isEmpty())
        updatesInPlace_ = NameOrder::sortsBefore(names_.last(), rowids_.last(), name, rowid);
    names_.append(name);
    positions_.insert(rowid, int(rowids_.size()));
    rowids_.append(rowid);
}

bool RecordOrder::hasNameAt(int pos, const QVariant& name) const
{
    return pos >= 0 && pos < rowids_.size() && NameOrder::compare(names_.at(pos), name) == 0;
}

QStringList RecordOrder::nameTexts() const
{
    QStringList texts;
    texts.reserve(names_.size());
    for (const QVariant& name : names_)
        texts.append(name.toString());
    return texts;
}

RecordIdentity RecordOrder::identityAt(int pos) const
{
    RecordIdentity identity;
    if (pos < 0 || pos >= rowids_.size())
        return identity;
    identity.rowid = rowids_.at(pos);
    identity.name = names_.at(pos);
    // For Ada, Ben, Ben, Ben, position 3 gets twin 2.
    for (int before = pos - 1;
         before >= 0 && NameOrder::compare(names_.at(before), identity.name) == 0; --before)
        ++identity.twin;
    return identity;
}

int RecordOrder::locate(const RecordIdentity& identity) const
{
    const int byRowid = positions_.value(identity.rowid, -1);
    if (byRowid >= 0 && NameOrder::compare(names_.at(byRowid), identity.name) == 0)
        return byRowid;
    int pos = firstOfName(identity.name);
    // Stops at the last record of the name when fewer are left than twin asks for.
    for (int seen = 0; seen < identity.twin && pos + 1 < rowids_.size()
         && NameOrder::compare(names_.at(pos + 1), identity.name) == 0;
         ++seen)
        ++pos;
    return pos;
}

// The place of the first record of that name, or where such a record would go.
int RecordOrder::firstOfName(const QVariant& name) const
{
    // The lowest possible row id puts the search ahead of every record of that name.
    if (updatesInPlace_)
        return lowerBound(name, std::numeric_limits<qint64>::min());
    for (int pos = 0; pos < rowids_.size(); ++pos) {
        if (NameOrder::compare(names_.at(pos), name) == 0)
            return pos;
    }
    return int(rowids_.size());
}

// The first place whose record does not sort before (name, rowid).
int RecordOrder::lowerBound(const QVariant& name, qint64 rowid) const
{
    int low = 0;
    int high = int(rowids_.size());
    // Everything before low sorts before the key, and nothing from high on does.
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (NameOrder::sortsBefore(names_.at(middle), rowids_.at(middle), name, rowid))
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

void RecordOrder::placeRecord(int oldPos, qint64 rowid, const QVariant& name)
{
    if (oldPos >= 0 && NameOrder::compare(names_.at(oldPos), name) == 0) {
        names_[oldPos] = name;
        return;
    }
    // Taken out before the search, which needs the remaining records sorted.
    if (oldPos >= 0) {
        rowids_.remove(oldPos);
        names_.remove(oldPos);
    }
    const int newPos = lowerBound(name, rowid);
    rowids_.insert(newPos, rowid);
    names_.insert(newPos, name);
    // A move from 1 to 3 shifts only positions 1 to 3; a new record at 2 shifts everything from 2
    // on.
    const int from = oldPos < 0 ? newPos : qMin(oldPos, newPos);
    const int to = oldPos < 0 ? int(rowids_.size()) - 1 : qMax(oldPos, newPos);
    renumberPositions(from, to);
}

void RecordOrder::removeRecord(int pos)
{
    // Must come first: once the lists shrink, pos holds the next record's row id.
    positions_.remove(rowids_.at(pos));
    rowids_.remove(pos);
    names_.remove(pos);
    renumberPositions(pos, int(rowids_.size()) - 1);
}

void RecordOrder::renumberPositions(int from, int to)
{
    for (int pos = from; pos <= to && pos < rowids_.size(); ++pos)
        positions_.insert(rowids_.at(pos), pos);
}

} // namespace Quorvane
