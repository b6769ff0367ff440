#pragma once

#include <QString>

namespace Quorvane {

class PartnerTable;

// How the main window opens the partner table of its folder. A table file that cannot be
// written (nor its journal beside it) is opened for reading, said once, and checked without
// stamps or history: every check would otherwise fail at its first stamp. A folder without a
// table file gets an error that says where the table is kept and how to make one there.
namespace TableOpening {

// Opens the table from its file; true when it was opened for reading only. Raises QvError.
// damage is set to what the start-up maintenance found damaged in the file, named with what to
// do about it, or left empty: the table is opened all the same, for what can still be read.
bool open(PartnerTable& table, const QString& file, QString& damage);

// What the window says once about a table opened for reading only.
QString readOnlyNotice(const QString& file);

} // namespace TableOpening

} // namespace Quorvane
