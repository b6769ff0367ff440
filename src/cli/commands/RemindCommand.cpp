/*
 * Looks the partner up by name, fills the reminder from the folder's settings and hands it to the
 * mail program. Lookup, composing and opening share one opened PartnerTable, so their order
 * matters. A step that throws ends the command before the closing message is printed.
 */
#include "cli/commands/RemindCommand.h"

#include "checker/find/LinkReminder.h"
#include "cli/ToolStreams.h"
#include "cli/commands/Invocation.h"
#include "store/settings/Settings.h"
#include "store/table/PartnerTable.h"
#include "text/QvError.h"
#include "text/VisibleText.h"

namespace Quorvane {

using namespace Qt::StringLiterals;

RemindCommand::RemindCommand()
    : Command(u"remind"_s, u"NAME"_s, u"open a mail that asks the partner for the link back"_s,
              u"Open the user's mail program (through xdg-email, else xdg-open with a mailto:\n"
              u"address) with a mail to the partner NAME's e-mail address that asks for the\n"
              u"link back. Subject and body come from the [reminder] templates of quorvane.ini,\n"
              u"whose placeholders {contact}, {site}, {page}, {missing_since}, {my_page} and\n"
              u"{link_html} stand for the contact's name, the partner's site and page, since "
              u"when\n"
              u"the link is missing, the page of yours it links to, and its HTML as the last\n"
              u"check that found it saw it (else the preferred HTML code). Nothing is sent by\n"
              u"itself. The date of the request is kept; history shows it."_s,
              {})
{
}

int RemindCommand::execute(const Invocation& call)
{
    const QString& folder = call.folder();
    const QString& name = call.operands().at(0);
    const FindSettings settings = Settings::loadFind(folder);
    PartnerTable table(folder);
    table.open();
    // An unknown name stops here, before a mail is composed.
    if (!table.findKey(name))
        throw QvError(u"No partner is named '%1'"_s.arg(name));
    const ReminderMail mail = LinkReminder::compose(table, 0, settings);
    LinkReminder::open(table, 0, mail);
    // One arg() call fills %1 and %2 together, so an address that itself holds "%2" is printed
    // unchanged; a chained second call would put the partner's name into it.
    call.streams().print((u"Opened a mail to %1 asking '%2' for the link back\n"_s.arg(
                                  visibleText(mail.to), visibleText(name)))
                                 .toUtf8());
    return Success;
}

} // namespace Quorvane
