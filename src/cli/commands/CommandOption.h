#pragma once

#include <QCommandLineOption>
#include <QString>
#include <QStringList>

namespace Quorvane {

// One option of the tool, written once: the parser is told of it, the usage line spells it and
// the help describes it from these fields. Written with designated initializers, as
// {.name = u"all"_s, .text = u"..."_s} for a switch, with .valueName for an option with a value.
struct CommandOption {
    QString name;            // the long name, given as --name
    QString valueName;       // the value's name in the help, as NAME; empty for a switch
    QString text;            // what the option does, one line in the help
    bool repeatable = false; // given again, it adds a value: "..." in the usage line
    QString defaultValue;    // the value when the option is not given
    QString usageValue;      // the value as the usage line shows it, when not valueName
    QString shortName;       // a one-letter name, given as -h

    // --format FORMAT, one of formats (the first the default), as the usage line and the help
    // list them.
    static CommandOption format(const QStringList& formats);

    // Whether the parser reports the option by this name.
    bool isNamed(const QString& given) const { return given == name || given == shortName; }
    // In the usage line: "[--name NAME]", "[--site HOST]...", "[--format text|json]".
    QString usage() const;
    // In the help: "  --name NAME          check only ...", the text in one column.
    QString helpLine() const;
    QCommandLineOption parserOption() const;
};

} // namespace Quorvane
