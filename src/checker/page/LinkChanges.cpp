#include "checker/page/LinkChanges.h"

namespace Quorvane {

using namespace Qt::StringLiterals;

namespace {
// A change of one field, or nothing when it stayed.
void note(QStringList& changes, const QString& field, const QString& before, const QString& now)
{
    if (before != now)
        changes.append(u"%1 %2 \u2192 %3"_s.arg(field, before, now));
}

QString quoted(const QString& text)
{
    return u"'"_s + text + u"'"_s;
}

QString relWords(const LinkReport& report)
{
    return report.rel.isEmpty() ? u"none"_s : report.rel.join(u',');
}

QString hiddenWords(const LinkReport& report)
{
    return report.hidden.isEmpty() ? u"no"_s : report.hidden;
}

// Blocked or allowed; a robots.txt that could not be read says neither, and is not compared.
QString robotsWords(const LinkReport& report)
{
    if (report.robotsBlocked())
        return report.robots;
    return report.robots.isEmpty() ? u"allowed"_s : QString();
}

// Live or dead; a target whose answer said nothing, or that was not asked, is not compared.
QString targetWords(const LinkReport& report)
{
    if (report.target.isEmpty() || !report.targetUnknown.isEmpty())
        return {};
    return report.targetDead.isEmpty() ? u"live"_s : u"dead (%1)"_s.arg(report.targetDead);
}
} // namespace

QStringList LinkChanges::between(const LinkReport& before, const LinkReport& now)
{
    QStringList changes;
    if (!before.made || !now.made)
        return changes;
    const bool had = before.count > 0;
    const bool has = now.count > 0;
    if (had != has) {
        changes.append(has ? u"link back"_s : u"link gone"_s);
        return changes;
    }
    if (!has)
        return changes;
    note(changes, u"anchor"_s, quoted(before.anchor), quoted(now.anchor));
    note(changes, u"rel"_s, relWords(before), relWords(now));
    // Checks kept before targets were read have none to compare with.
    if (!before.target.isEmpty() && !now.target.isEmpty())
        note(changes, u"target"_s, before.target, now.target);
    const QString targetBefore = targetWords(before);
    const QString targetNow = targetWords(now);
    if (!targetBefore.isEmpty() && !targetNow.isEmpty())
        note(changes, u"target"_s, targetBefore, targetNow);
    const QString robotsBefore = robotsWords(before);
    const QString robotsNow = robotsWords(now);
    if (!robotsBefore.isEmpty() && !robotsNow.isEmpty())
        note(changes, u"robots"_s, robotsBefore, robotsNow);
    note(changes, u"hidden"_s, hiddenWords(before), hiddenWords(now));
    return changes;
}

QString LinkChanges::line(const QStringList& changes)
{
    return changes.isEmpty() ? QString() : u"Changed: "_s + changes.join(u"; "_s);
}

} // namespace Quorvane
