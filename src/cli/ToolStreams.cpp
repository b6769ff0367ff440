/*
 * Puts the tool's output and messages on two stdio streams handed in by the caller. Standard
 * output goes through StreamWrite, which throws on failure, while standard error only sets a flag
 * that stays set. Both kinds of error message end in printError and give back status 2.
 */
#include "cli/ToolStreams.h"

#include "cli/StreamWrite.h"
#include "text/VisibleText.h"

namespace Quorvane {

using namespace Qt::StringLiterals;

ToolStreams::ToolStreams(FILE* out, FILE* err)
    : out_(out)
    , err_(err)
{
}

QString ToolStreams::program()
{
    return u"quorvane-cli"_s;
}

void ToolStreams::print(const QByteArray& bytes)
{
    StreamWrite::write(out_, bytes);
    // Flushed on every call, so a full disk or closed pipe raises here.
    StreamWrite::flush(out_);
}

void ToolStreams::printError(const QByteArray& bytes)
{
    if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), err_) != size_t(bytes.size())
        || std::fflush(err_) != 0)
        errFailed_ = true;
}

int ToolStreams::fail(const QString& message)
{
    // Messages quote names, cells, folders and arguments, which may hold anything.
    printError((program() + u": "_s + visibleText(message.trimmed()) + u'\n').toUtf8());
    return 2;
}

int ToolStreams::usageError(const QString& command, const QString& message, const QString& usage)
{
    // For "check" the last line reads "Try 'quorvane-cli check --help'"; with no command, "Try
    // 'quorvane-cli --help'".
    const QString prefix = command.isEmpty() ? QString() : command + u": "_s;
    const QString helpCall
            = program() + u' ' + (command.isEmpty() ? QString() : command + u' ') + u"--help"_s;
    printError((program() + u": "_s + prefix + visibleText(message) + u'\n' + usage + u"Try '"_s
                + helpCall + u"' for more information.\n"_s)
                       .toUtf8());
    return 2;
}

} // namespace Quorvane
