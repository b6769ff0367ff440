#pragma once

#include <QVariant>

namespace Quorvane {

// The order in which SQLite sorts the Name column under its default, binary collation: NULL
// first, then numbers, then texts by their UTF-8 bytes (the order of their code points), then
// blobs by their bytes. Lets the table keep its cached name order up to date without asking
// SQLite to sort every record again.
namespace NameOrder {

// Negative, zero or positive as a sorts before, with or after b.
int compare(const QVariant& a, const QVariant& b);
// Records are ordered by name, then by row id.
bool sortsBefore(const QVariant& name, qint64 rowid, const QVariant& otherName, qint64 otherRowid);

} // namespace NameOrder

} // namespace Quorvane
