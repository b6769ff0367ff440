/*
 * Answers a command's questions about its options by looking up each option's name in the Qt
 * parser. Parser and streams are held by reference, so both must outlive this object.
 */
#include "cli/commands/Invocation.h"

#include <QCommandLineParser>

namespace Quorvane {

Invocation::Invocation(const QCommandLineParser& parser, QStringList operands, QString folder,
                       ToolStreams& streams)
    : parser_(parser)
    , operands_(std::move(operands))
    , folder_(std::move(folder))
    , streams_(streams)
{
}

bool Invocation::isSet(const CommandOption& option) const
{
    return parser_.isSet(option.name);
}

QString Invocation::value(const CommandOption& option) const
{
    return parser_.value(option.name);
}

QStringList Invocation::values(const CommandOption& option) const
{
    return parser_.values(option.name);
}

std::optional<QString> Invocation::given(const CommandOption& option) const
{
    // An option left out gives nothing here even if it has a default, which value() would return.
    return isSet(option) ? std::optional(value(option)) : std::nullopt;
}

} // namespace Quorvane
