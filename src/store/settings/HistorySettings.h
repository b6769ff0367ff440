#pragma once

#include <QString>

namespace Quorvane {

// What quorvane.ini says of the check history:
//
//   [history]
//   keep_days=0        (days a check is kept before history --prune removes it, 1 to 36500;
//                       0 keeps every check, as without the setting)
//   count_equal=true   (a check that finds exactly what the partner's check before it found is
//                       counted on that check, rather than kept as a row of its own; false keeps
//                       a row for every check, for programs of one's own that read the table)
//
// A missing or unusable value reads as the default.
class HistorySettings
{
public:
    static constexpr int kKeepEverything = 0;
    static constexpr int kMostKeepDays = 36500;

    static int keepDays(const QString& folder);
    static bool countEqual(const QString& folder);
    // Whether text is a keep_days value the setting takes.
    static bool isKeepDays(const QString& text, int* days = nullptr);
};

} // namespace Quorvane
