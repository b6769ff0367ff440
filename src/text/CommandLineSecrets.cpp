#include "text/CommandLineSecrets.h"

#include <array>
#include <cstring>

namespace Quorvane {

namespace {

// Overwrites the user information of an address ("scheme://user:password@host...") with '*',
// keeping its length and the ':' between; whether there was any.
bool blankUserInfo(char* address)
{
    char* start = std::strstr(address, "://");
    if (!start)
        return false;
    start += 3;
    const char* hostEnd = start + std::strcspn(start, "/?#");
    char* at = nullptr;
    for (char* c = start; c < hostEnd; ++c) {
        if (*c == '@')
            at = c; // the last '@' before the path ends the user information
    }
    if (!at)
        return false;
    for (char* c = start; c < at; ++c) {
        if (*c != ':')
            *c = '*';
    }
    return true;
}

} // namespace

CommandLineSecrets CommandLineSecrets::hide(int argc, char** argv)
{
    CommandLineSecrets secrets;
    // A proxy's address, and a database's (the table's, and copy's either side).
    constexpr std::array<const char*, 4> kOptions = {"--proxy", "--database", "--to", "--from"};
    for (int i = 1; i < argc; ++i) {
        char* argument = argv[i];
        if (std::strcmp(argument, "--") == 0)
            break; // what follows is no option
        char* value = nullptr;
        int index = i;
        for (const char* option : kOptions) {
            const std::size_t length = std::strlen(option);
            if (std::strcmp(argument, option) == 0 && i + 1 < argc) {
                index = ++i;
                value = argv[index];
                break;
            }
            if (std::strncmp(argument, option, length) == 0 && argument[length] == '=') {
                value = argument + length + 1;
                break;
            }
        }
        if (!value)
            continue;
        const QString original = QString::fromLocal8Bit(argv[index]);
        if (blankUserInfo(value))
            secrets.hidden_.append({index, QString::fromLocal8Bit(argv[index]), original});
    }
    return secrets;
}

QStringList CommandLineSecrets::restored(QStringList arguments) const
{
    // Only where the argument is still the one overwritten: nothing else is given back.
    for (const Hidden& each : hidden_) {
        if (each.index < arguments.size() && arguments[each.index] == each.shown)
            arguments[each.index] = each.original;
    }
    return arguments;
}

} // namespace Quorvane
