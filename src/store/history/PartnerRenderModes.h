#pragma once

#include "store/history/HistoryEntry.h"

#include <QHash>
#include <QString>

namespace Quorvane {

class SqlConnection;

// Whether one partner's page is loaded in a browser before it is judged, when the user decides
// it for that partner apart from the settings: "never", "auto" or "always", as the settings'
// render key takes them. Kept in a table of its own in the table's file (PartnerRender, made
// when the first mode is kept; a file without it has none), keyed by name and twin like the
// history, so that a program that reads or writes the partner table's ten fields never meets
// it. A partner renamed takes its mode along and a partner deleted takes it away, unless a twin
// keeps the old name. Errors raise QvError.
class PartnerRenderModes
{
public:
    explicit PartnerRenderModes(SqlConnection& connection);

    // Every partner's mode.
    QHash<PartnerKey, QString> all();
    // Keeps the partner's mode, or forgets it for an empty one (the settings' mode then counts).
    // The word is the caller's to check (ClientSettings::renderOf).
    void set(const PartnerKey& partner, const QString& mode);

private:
    bool exists();
    void make();

    SqlConnection& connection_;
    bool exists_ = false; // the table was seen, or made
};

} // namespace Quorvane
