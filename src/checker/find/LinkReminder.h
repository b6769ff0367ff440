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

// Whether the partner at the table's current record carried the link at its last check that
// could read its page: the words that say so ("'Acme' carried the link at its last check, on
// 2026-01-03"), or an empty text when the link is missing or was never found.
QString foundAtLastCheck(PartnerTable& table, int twin);

// What compose() may do for a partner whose link the last check found.
enum class WhenFound {
    Refuse, // there is no link to ask for: throw
    Ask,    // the user was asked and wants the mail all the same
};

// The mail for the partner at the table's current record (twin: its place among partners of
// its name). Every placeholder the templates use gets its fact: the sentence of
// {missing_since} is left out when no check found the link missing, and a fact the partner
// lacks ({my_page} or {link_html} without a preferred code with a link, nor long.txt) throws
// QvError saying what to set. Throws QvError too when it has no usable e-mail address, and,
// unless asked to go on, when its link was found at its last check.
ReminderMail compose(PartnerTable& table, int twin, const FindSettings& settings,
                     WhenFound whenFound = WhenFound::Refuse);
// Opens the mail in the user's mail program and keeps the request in the table's file.
// Throws QvError when no mail program could take it; nothing is kept then.
void open(PartnerTable& table, int twin, const ReminderMail& mail);

} // namespace LinkReminder

} // namespace Quorvane
