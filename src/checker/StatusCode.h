#pragma once

#include <QLatin1StringView>
#include <array>

namespace Quorvane {

// The verdict on one partner, which is also the index of its row's image in the partner list:
// the left light stands for the minimum required text, the right one for the preferred code.
enum class StatusCode {
    NotChecked = 0,         // grey, grey: not checked in this run
    NeitherFound = 1,       // red, red: the partner has preferred code
    BothFound = 2,          // green, green
    OnlyPreferredFound = 3, // red, green
    OnlyMinimumFound = 4,   // green, red: the partner has preferred code
    BadUrl = 5,             // the words Bad URL: a page shorter than 10 characters
    MinimumMissing = 6,     // red, grey: no preferred code; also every failed fetch
    MinimumFound = 7,       // green, grey: no preferred code
};

// What each code means, everywhere it is shown.
struct StatusInfo {
    StatusCode code;
    QLatin1StringView meaning;   // the tool's text for it
    QLatin1StringView imageFile; // its 40 x 16 image among the program's pictures
    bool stampsLastFound;        // a text was found on the page, so LastFound is stamped
};

namespace Status {

inline constexpr int kCount = 8;

// Every code with what it means, in code order.
inline constexpr std::array<StatusInfo, kCount> kTable = {{
        {StatusCode::NotChecked, QLatin1StringView("not checked"), QLatin1StringView("status0.xpm"),
         false},
        {StatusCode::NeitherFound, QLatin1StringView("neither text found"),
         QLatin1StringView("status1.xpm"), false},
        {StatusCode::BothFound, QLatin1StringView("both found"), QLatin1StringView("status2.xpm"),
         true},
        {StatusCode::OnlyPreferredFound, QLatin1StringView("only the preferred code found"),
         QLatin1StringView("status3.xpm"), true},
        {StatusCode::OnlyMinimumFound, QLatin1StringView("only the minimum text found"),
         QLatin1StringView("status4.xpm"), true},
        {StatusCode::BadUrl, QLatin1StringView("bad URL (page shorter than 10 characters)"),
         QLatin1StringView("status5.xpm"), false},
        {StatusCode::MinimumMissing, QLatin1StringView("minimum text not found"),
         QLatin1StringView("status6.xpm"), false},
        {StatusCode::MinimumFound, QLatin1StringView("minimum text found"),
         QLatin1StringView("status7.xpm"), true},
}};

constexpr const StatusInfo& info(StatusCode code)
{
    return kTable[std::size_t(code)];
}

constexpr int toInt(StatusCode code)
{
    return int(code);
}

} // namespace Status

} // namespace Quorvane
