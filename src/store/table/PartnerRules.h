#pragma once

#include <QString>

namespace Quorvane {

class PartnerTable;

// What saving and filling in a partner record means, the same for every program that edits the
// table: the stamps a save adds, and the default texts a record can be filled from.
namespace PartnerRules {

// The default-text files, in the table's folder: the default minimum required text and the
// default preferred HTML code.
inline const QString kShortFile = QStringLiteral("short.txt");
inline const QString kLongFile = QStringLiteral("long.txt");

// The path of a default-text file in the given folder; the folder "." gives the bare name.
QString defaultFile(const QString& folder, const QString& fileName);

// Before a record the user edited is posted: Added becomes today's date, and a record saved
// without a name ever typed gets an empty name rather than none (NULL), so that the key search
// of the list's empty row finds it.
void beforeUserPost(PartnerTable& table);

// Fills the current record's minimum text with the first line of short.txt and its preferred
// code with the lines of long.txt, both from the folder, starting an edit when none is under
// way. Raises the file's error, before anything changes, when either cannot be read.
void useDefault(PartnerTable& table, const QString& folder);

// The default preferred code of a run, from long.txt in the folder; empty when the file is
// missing, since the link report is the only one to use it. A file that is there but cannot be
// read gives an empty code too, and its error in error.
QString defaultLongCheck(const QString& folder, QString* error = nullptr);

} // namespace PartnerRules

} // namespace Quorvane
