#pragma once

#include "cli/commands/Command.h"

namespace Quorvane {

// quorvane-cli remind NAME: opens the user's mail program with a mail that asks the partner for
// the link back, from the settings' [reminder] templates, through xdg-email (else xdg-open with
// a mailto: address), and keeps the date of the request. Nothing is sent by itself: the user
// reads the mail and sends it.
class RemindCommand : public Command
{
public:
    RemindCommand();
    // The exit status, 0 once the mail program was asked to open the mail. A table, settings or
    // launch error raises QvError.
    int execute(const Invocation& call) override;
};

} // namespace Quorvane
