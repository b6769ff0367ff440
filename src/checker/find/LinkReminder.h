#pragma once

#include "store/history/ReminderMail.h"
#include "store/settings/FindSettings.h"

#include <QString>

namespace Quorvane {

class PartnerTable;

// Asking a partner for the link back, for the window and the tool alike: the mail made from
// the settings' templates and the partner's record and history, handed to the desktop's mail
// program (xdg-email, else xdg-open with a mailto: address; a list of arguments, never a
// shell), and the request kept with its date.
namespace LinkReminder {

// The mail for the partner at the table's current record (twin: its place among partners of
// its name). Throws QvError when it has no usable e-mail address.
ReminderMail compose(PartnerTable& table, int twin, const FindSettings& settings);
// Opens the mail in the user's mail program and keeps the request in the table's file.
// Throws QvError when no mail program could take it; nothing is kept then.
void open(PartnerTable& table, int twin, const ReminderMail& mail);

} // namespace LinkReminder

} // namespace Quorvane
