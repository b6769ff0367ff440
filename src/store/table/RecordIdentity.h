#pragma once

#include <QVariant>

namespace Quorvane {

// Which record a reader saw: its row id, its name and how many records of the same name came
// before it in name order. Row ids change when a maintenance run rewrites the table; the name and
// the place among records of that name do not, so the record can be found again.
struct RecordIdentity {
    qint64 rowid = -1;
    QVariant name;
    int twin = 0;

    bool isValid() const { return rowid >= 0; }
};

} // namespace Quorvane
