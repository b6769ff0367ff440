/*
 * Spells one option in the three forms the tool needs: bracketed for the usage line, padded for
 * the help and as a Qt option for the parser. An empty valueName marks a plain switch in all
 * three.
 */
#include "cli/commands/CommandOption.h"

namespace Quorvane {

using namespace Qt::StringLiterals;

// The list must not be empty, as its first entry is the default. From text and json the usage line
// shows "[--format text|json]".
CommandOption CommandOption::format(const QStringList& formats)
{
    return {.name = u"format"_s,
            .valueName = u"FORMAT"_s,
            .text = u"output format: %1 (default %2)"_s.arg(formats.join(u", "_s), formats.first()),
            .defaultValue = formats.first(),
            .usageValue = formats.join(u'|')};
}

QString CommandOption::usage() const
{
    QString spelled = u"[--"_s + name;
    if (!valueName.isEmpty())
        spelled += u' ' + (usageValue.isEmpty() ? valueName : usageValue);
    return spelled + (repeatable ? u"]..."_s : u"]"_s);
}

QString CommandOption::helpLine() const
{
    QString spelled = shortName.isEmpty() ? QString() : u'-' + shortName + u", "_s;
    spelled += u"--"_s + name;
    if (!valueName.isEmpty())
        spelled += u' ' + valueName;
    // "--format FORMAT" has 15 characters and gets 5 blanks; a spelling over 20 is not cut, so its
    // text starts further right.
    return u"  "_s + spelled.leftJustified(20) + u' ' + text + u'\n';
}

QCommandLineOption CommandOption::parserOption() const
{
    const QStringList names
            = shortName.isEmpty() ? QStringList{name} : QStringList{shortName, name};
    // The parser's own help is never shown; the tool builds its help from text.
    return {names, text, valueName, defaultValue};
}

} // namespace Quorvane
