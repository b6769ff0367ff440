#include "store/history/TradeBalance.h"

#include <QList>
#include <QStringList>

namespace Quorvane {

using namespace Qt::StringLiterals;

namespace TradeBalance {

namespace {
bool mine(QStringView balance)
{
    return balance == kBoth || balance == kOnlyMine;
}

bool theirs(QStringView balance)
{
    return balance == kBoth || balance == kOnlyTheirs;
}
} // namespace

QString of(const QString& myLink, std::optional<bool> theirs)
{
    if (!theirs || myLink == kUnknown)
        return kUnknown.toString();
    const bool mine = myLink == u"followed"_s || myLink == u"nofollow"_s;
    if (mine && *theirs)
        return kBoth.toString();
    if (mine)
        return kOnlyMine.toString();
    return (*theirs ? kOnlyTheirs : kNeither).toString();
}

bool isKnown(QStringView balance)
{
    return balance == kBoth || balance == kOnlyMine || balance == kOnlyTheirs
            || balance == kNeither;
}

QString words(QStringView balance)
{
    if (balance == kBoth)
        return u"you link to each other"_s;
    if (balance == kOnlyMine)
        return u"only you link to them"_s;
    if (balance == kOnlyTheirs)
        return u"only they link to you"_s;
    if (balance == kNeither)
        return u"neither links to the other"_s;
    return u"not known: a page could not be read"_s;
}

QString line(QStringView balance, const QDateTime& since)
{
    QString text = u"Trade: "_s + words(balance);
    if (isKnown(balance) && since.isValid())
        text += u", since "_s + since.toLocalTime().date().toString(Qt::ISODate);
    return text;
}

QString change(QStringView before, QStringView after)
{
    return u"balance %1 → %2"_s.arg(before, after);
}

QString news(const QString& partner, QStringView before, QStringView after)
{
    if (!isKnown(before) || !isKnown(after) || before == after)
        return {};
    // What changed comes first, the partner's side before the user's; then a side that still
    // links. Each clause knows whether it begins with "you", which the sentence's first one
    // capitalises: a partner's name is kept as it is written.
    struct Clause {
        QString text;
        bool you;
    };
    QList<Clause> changed;
    QList<Clause> kept;
    if (theirs(before) != theirs(after))
        changed.append({(theirs(after) ? u"%1 now links to you"_s : u"%1 no longer links to you"_s)
                                .arg(partner),
                        false});
    else if (theirs(after))
        kept.append({u"%1 still links to you"_s.arg(partner), false});
    if (mine(before) != mine(after))
        changed.append({(mine(after) ? u"you now link to %1"_s : u"you no longer link to %1"_s)
                                .arg(partner),
                        true});
    else if (mine(after))
        kept.append({u"you still link to %1"_s.arg(partner), true});
    const QList<Clause> clauses = changed + kept;
    QStringList texts;
    for (const Clause& clause : clauses)
        texts.append(clause.text);
    QString sentence = texts.join(u"; "_s);
    if (clauses.constFirst().you)
        sentence[0] = u'Y';
    return sentence;
}

} // namespace TradeBalance

} // namespace Quorvane
