#pragma once

#include <QLatin1StringView>
#include <QString>
#include <array>
#include <optional>

namespace Quorvane {

// The verdict on one partner, which is also the index of its row's image in the partner list:
// the left light stands for the minimum required text, the right one for the preferred code.
// A code read back from a file may hold a number outside the table; Status::isKnown tells.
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

// One light of a row's image.
enum class Light {
    Grey,  // nothing to say: not checked, or the partner has no preferred code
    Green, // found
    Red,   // missing
};

// What each code means, everywhere it is shown, stamped or counted.
struct StatusInfo {
    StatusCode code;
    QLatin1StringView meaning;   // the tool's text for it
    QLatin1StringView imageFile; // its 40 x 16 image among the program's pictures
    Light minimum;               // the left light: the minimum required text
    Light preferred;             // the right light: the preferred HTML code
    QLatin1StringView words;     // what the image shows instead of the lights; empty for lights
    bool stampsLastFound;        // a text was found on the page, so LastFound is stamped
    // The page was read and judged, so the check says whether the link is there. Code 6 counts
    // only when the verdict carries no failure: it also stands for every failed fetch.
    bool judgesPage;
};

namespace Status {

inline constexpr int kCount = 8;

// Every code with what it means, in code order.
inline constexpr std::array<StatusInfo, kCount> kTable = {{
        {StatusCode::NotChecked,
         QLatin1StringView("not checked"),
         QLatin1StringView("status0.xpm"),
         Light::Grey,
         Light::Grey,
         {},
         false,
         false},
        {StatusCode::NeitherFound,
         QLatin1StringView("neither text found"),
         QLatin1StringView("status1.xpm"),
         Light::Red,
         Light::Red,
         {},
         false,
         true},
        {StatusCode::BothFound,
         QLatin1StringView("both found"),
         QLatin1StringView("status2.xpm"),
         Light::Green,
         Light::Green,
         {},
         true,
         true},
        {StatusCode::OnlyPreferredFound,
         QLatin1StringView("only the preferred code found"),
         QLatin1StringView("status3.xpm"),
         Light::Red,
         Light::Green,
         {},
         true,
         true},
        {StatusCode::OnlyMinimumFound,
         QLatin1StringView("only the minimum text found"),
         QLatin1StringView("status4.xpm"),
         Light::Green,
         Light::Red,
         {},
         true,
         true},
        {StatusCode::BadUrl, QLatin1StringView("bad URL (page shorter than 10 characters)"),
         QLatin1StringView("status5.xpm"), Light::Grey, Light::Grey, QLatin1StringView("Bad URL"),
         false, false},
        {StatusCode::MinimumMissing,
         QLatin1StringView("minimum text not found"),
         QLatin1StringView("status6.xpm"),
         Light::Red,
         Light::Grey,
         {},
         false,
         true},
        {StatusCode::MinimumFound,
         QLatin1StringView("minimum text found"),
         QLatin1StringView("status7.xpm"),
         Light::Green,
         Light::Grey,
         {},
         true,
         true},
}};

constexpr int toInt(StatusCode code)
{
    return int(code);
}

constexpr bool isKnown(StatusCode code)
{
    return toInt(code) >= 0 && toInt(code) < kCount;
}

// The code a stored number stands for; empty when it is none of the codes.
constexpr std::optional<StatusCode> fromInt(int number)
{
    if (number < 0 || number >= kCount)
        return std::nullopt;
    return StatusCode(number);
}

// Only for a known code (isKnown).
constexpr const StatusInfo& info(StatusCode code)
{
    return kTable[std::size_t(code)];
}

// The meaning of a code, also of one read back that is none of the codes.
inline QString meaningOf(StatusCode code)
{
    if (!isKnown(code))
        return QStringLiteral("unknown status %1").arg(toInt(code));
    return QString(info(code).meaning);
}

// Whether the meaning of a code already says the reason a verdict gives (a page too short), so
// that a line showing both says it once.
inline bool meaningSays(StatusCode code, const QString& reason)
{
    return !reason.isEmpty() && meaningOf(code).contains(reason);
}

// Whether a verdict with this code, and this failure (empty when there was none), says that a
// text was found (true), that none was (false), or nothing, because the page could not be read
// or judged.
constexpr std::optional<bool> outcome(StatusCode code, bool failed)
{
    if (failed || !isKnown(code) || !info(code).judgesPage)
        return std::nullopt;
    return info(code).stampsLastFound;
}

} // namespace Status

} // namespace Quorvane
