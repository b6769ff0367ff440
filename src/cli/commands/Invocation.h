#pragma once

#include "cli/commands/CommandOption.h"

#include <QString>
#include <QStringList>
#include <optional>

class QCommandLineParser;

namespace Quorvane {

class ToolStreams;

// One call of a command as the command line gave it: its options, read through the command's
// own option table, its operands, the folder of the partner table, and the streams to write to.
class Invocation
{
public:
    Invocation(const QCommandLineParser& parser, QStringList operands, QString folder,
               ToolStreams& streams);

    bool isSet(const CommandOption& option) const;
    // The value given, else the option's default.
    QString value(const CommandOption& option) const;
    // Every value a repeatable option was given.
    QStringList values(const CommandOption& option) const;
    // The value given, or nothing when the option is not.
    std::optional<QString> given(const CommandOption& option) const;

    const QStringList& operands() const { return operands_; }
    const QString& folder() const { return folder_; }
    ToolStreams& streams() const { return streams_; }

private:
    const QCommandLineParser& parser_;
    QStringList operands_;
    QString folder_;
    ToolStreams& streams_;
};

} // namespace Quorvane
