#pragma once

#include "store/table/RecordIdentity.h"

#include <QHash>
#include <QStringList>
#include <QVariant>
#include <QVector>

namespace Quorvane {

// The partner table's records in name order, then row id, as read from SQLite: each one's row
// id and name, and a row id -> position index beside them. After a post or a delete of this
// program's own, the one record moves, comes or goes in place instead of the whole order being
// read again. Positions count from 0.
class RecordOrder
{
public:
    void clear();
    // Adds the record that SQLite's order puts next. An order that is not the one NameOrder
    // knows (a table declared with another collation) cannot be kept up to date in place.
    void append(qint64 rowid, const QVariant& name);

    bool isEmpty() const { return rowids_.isEmpty(); }
    int size() const { return int(rowids_.size()); }
    qint64 rowidAt(int pos) const { return rowids_.at(pos); }
    // The position of the record with that row id, or fallback when there is none.
    int positionOf(qint64 rowid, int fallback = -1) const
    {
        return positions_.value(rowid, fallback);
    }
    // Whether there is a record at pos and it has that name.
    bool hasNameAt(int pos, const QVariant& name) const;
    // Every record's name, as text, in order.
    QStringList nameTexts() const;
    // Whether posts and deletes may be placed in the order without reading it again.
    bool updatesInPlace() const { return updatesInPlace_; }

    // The identity of the record at pos; an invalid one when pos holds no record.
    RecordIdentity identityAt(int pos) const;
    // Where a record is now: at its row id when that still holds its name, otherwise the same
    // record among those of its name, otherwise the place where it would be (the record after
    // it, or past the end).
    int locate(const RecordIdentity& identity) const;

    // Moves a posted record to its place in name order (oldPos -1 for a new record).
    void placeRecord(int oldPos, qint64 rowid, const QVariant& name);
    void removeRecord(int pos);

private:
    int firstOfName(const QVariant& name) const;
    int lowerBound(const QVariant& name, qint64 rowid) const;
    void renumberPositions(int from, int to);

    QVector<qint64> rowids_;       // in name order
    QVector<QVariant> names_;      // Name of each record, in name order
    QHash<qint64, int> positions_; // rowid -> position in rowids_
    bool updatesInPlace_ = true;
};

} // namespace Quorvane
