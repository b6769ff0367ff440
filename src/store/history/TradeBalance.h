#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>
#include <optional>

namespace Quorvane {

// How a link trade stands between the user and one partner, in the words the tool's JSON uses:
// "both" (each links to the other), "only_mine" (the user links to the partner, which dropped
// its link back), "only_theirs" (the partner links to the user, who dropped theirs), "neither",
// or "unknown" (a page of one side could not be read). Window, tool, history and report share
// these words and the sentences made of them.
namespace TradeBalance {

inline constexpr QStringView kBoth = u"both";
inline constexpr QStringView kOnlyMine = u"only_mine";
inline constexpr QStringView kOnlyTheirs = u"only_theirs";
inline constexpr QStringView kNeither = u"neither";
inline constexpr QStringView kUnknown = u"unknown";
// The five in the order they are shown and counted.
inline constexpr QStringView kAll[] = {kBoth, kOnlyMine, kOnlyTheirs, kNeither, kUnknown};

// The balance from the user's side (myLink: "followed", "nofollow", "none" or "unknown") and
// the partner's (its page links back, does not, or could not be read: empty).
QString of(const QString& myLink, std::optional<bool> theirs);

// A balance that says how the trade stands: not "unknown", nor an empty text, which means no page
// of the user's was looked at.
bool isKnown(QStringView balance);

// For people: "you link to each other", "only you link to them", "only they link to you",
// "neither links to the other", "not known: a page could not be read".
QString words(QStringView balance);

// The line a row's tooltip shows: "Trade: only you link to them, since 2027-01-03" (the local
// date; without since when it is not known).
QString line(QStringView balance, const QDateTime& since);

// A change as the history lists it: "balance both → only_mine".
QString change(QStringView before, QStringView after);

// What a notification says of a partner whose trade changed, what changed first: "Acme no
// longer links to you; you still link to Acme", "You no longer link to Acme; Acme still links to
// you", "Acme now links to you; you still link to Acme". Empty when either balance is not known
// or nothing changed.
QString news(const QString& partner, QStringView before, QStringView after);

} // namespace TradeBalance

} // namespace Quorvane
