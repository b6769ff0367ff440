#include "cli/commands/RemindCommand.h"

#include "checker/find/LinkReminder.h"
#include "cli/StreamWrite.h"
#include "store/settings/Settings.h"
#include "store/table/PartnerTable.h"
#include "text/QvError.h"
#include "text/VisibleText.h"

namespace Quorvane {

using namespace Qt::StringLiterals;

RemindCommand::RemindCommand(FILE* out, FILE* err)
    : out_(out)
    , err_(err)
{
}

int RemindCommand::run(const QString& folder, const QString& name)
{
    const FindSettings settings = Settings::loadFind(folder);
    PartnerTable table(folder);
    table.open();
    if (!table.findKey(name))
        throw QvError(u"No partner is named '%1'"_s.arg(name));
    const ReminderMail mail = LinkReminder::compose(table, 0, settings);
    LinkReminder::open(table, 0, mail);
    StreamWrite::write(out_,
                       (u"Opened a mail to %1 asking '%2' for the link back\n"_s.arg(
                                visibleText(mail.to), visibleText(name)))
                               .toUtf8());
    StreamWrite::flush(out_);
    return 0;
}

} // namespace Quorvane
