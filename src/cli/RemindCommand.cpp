#include "cli/RemindCommand.h"

#include "checker/PageLinks.h"
#include "checker/PartnerAddress.h"
#include "cli/StreamWrite.h"
#include "store/CheckHistory.h"
#include "store/FieldNames.h"
#include "store/PartnerEvents.h"
#include "store/PartnerTable.h"
#include "store/ReminderMail.h"
#include "store/Settings.h"
#include "text/QvError.h"
#include "text/VisibleText.h"

#include <QDateTime>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace Quorvane {

using namespace Qt::StringLiterals;

namespace {

// Checks of a partner looked through for the link's HTML as last found.
constexpr int kChecksLookedAt = 1000;

// The partner's site as a user names it: its home page.
QString homeOf(const QByteArray& address)
{
    QUrl home = QUrl::fromEncoded(address);
    home.setUserInfo(QString());
    home.setPath(u"/"_s);
    home.setQuery(QString());
    home.setFragment(QString());
    return home.toString();
}

// Starts the program with the arguments and waits for it to say whether it could hand the mail
// over; no shell is involved. Throws when it cannot be started or fails.
void launch(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, arguments);
    if (!process.waitForStarted(10000))
        throw QvError(u"cannot start %1: %2"_s.arg(program, process.errorString()));
    // The mail program may stay open for as long as the user writes: xdg-email hands over and
    // ends, and a program that keeps running is left to run.
    if (process.waitForFinished(30000)
        && (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0))
        throw QvError(u"%1 could not open the mail (exit status %2)"_s.arg(program).arg(
                process.exitCode()));
}

} // namespace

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
    ReminderMail mail;
    mail.to = table.fieldByName(FieldName::Contactemail).text().trimmed();
    if (mail.to.isEmpty())
        throw QvError(u"'%1' has no e-mail address to ask for the link back"_s.arg(name));
    if (const QString fault = ReminderMail::addressFault(mail.to); !fault.isEmpty())
        throw QvError(u"'%1': %2"_s.arg(name, fault));

    const QByteArray address = partnerAddress(table.fieldByName(FieldName::URL).text());
    const QString longCheck = table.fieldByName(FieldName::LongCheck).text();
    const QString contact = table.fieldByName(FieldName::ContactName).text().trimmed();
    CheckHistory history(table.connection(), CheckHistory::Mode::Read);
    const HistoryStanding standing = history.standing(name);
    const QString keptHtml = ReminderMail::lastLinkHtml(history.recent(name, kChecksLookedAt));
    const QList<QUrl> myLinks = PageLinks::webLinks(longCheck.toUtf8(), QUrl());

    ReminderMail::Facts facts;
    facts.contact = contact.isEmpty() ? name : contact;
    facts.site = homeOf(address);
    facts.page = QString::fromUtf8(shownAddress(address));
    facts.missingSince = standing.missing()
            ? standing.since.toLocalTime().date().toString(Qt::ISODate)
            : u"my last check"_s;
    facts.myPage = myLinks.isEmpty() ? QString() : myLinks.first().toString();
    facts.linkHtml = keptHtml.isEmpty() ? longCheck.trimmed() : keptHtml;
    mail.subject = ReminderMail::fill(settings.subject, facts);
    mail.body = ReminderMail::fill(settings.body, facts);

    const QString xdgEmail = QStandardPaths::findExecutable(u"xdg-email"_s);
    if (!xdgEmail.isEmpty())
        launch(xdgEmail, mail.xdgEmailArguments());
    else
        launch(u"xdg-open"_s, {QString::fromLatin1(mail.mailtoUri())});

    PartnerEvents(table.connection())
            .record({{name, 0},
                     QDateTime::currentDateTimeUtc(),
                     PartnerEvents::Kind::Asked,
                     QString(),
                     mail.to});
    StreamWrite::write(out_,
                       (u"Opened a mail to %1 asking '%2' for the link back\n"_s.arg(
                                visibleText(mail.to), visibleText(name)))
                               .toUtf8());
    StreamWrite::flush(out_);
    return 0;
}

} // namespace Quorvane
