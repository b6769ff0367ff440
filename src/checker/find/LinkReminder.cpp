#include "checker/find/LinkReminder.h"

#include "checker/fetch/PartnerAddress.h"
#include "checker/page/PageLinks.h"
#include "store/history/CheckHistory.h"
#include "store/history/PartnerEvents.h"
#include "store/table/FieldNames.h"
#include "store/table/PartnerTable.h"
#include "text/QvError.h"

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
    // xdg-email hands the mail over and ends; a mail program that keeps running is left to run.
    if (process.waitForFinished(30000)
        && (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0))
        throw QvError(u"%1 could not open the mail (exit status %2)"_s.arg(program).arg(
                process.exitCode()));
}

// The code quoted in the mail: whole when it is of a size a mail program's arguments can carry
// (each is bounded by the system, 128 KiB, and percent-encoding for mailto: may take nine bytes a
// character), else its start and a note of how much was left out.
QString quotedCode(const QString& code)
{
    constexpr qsizetype kLongestQuoted = 4000;
    if (code.size() <= kLongestQuoted)
        return code;
    qsizetype cut = kLongestQuoted;
    if (code.at(cut - 1).isHighSurrogate())
        --cut; // never half a character
    return code.left(cut)
            + u"\n[the code goes on for %1 more characters, left out here]"_s.arg(code.size()
                                                                                  - cut);
}

} // namespace

ReminderMail LinkReminder::compose(PartnerTable& table, int twin, const FindSettings& settings)
{
    const QString name = table.fieldByName(FieldName::Name).text();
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
    const HistoryStanding standing = history.standing(name, twin);
    const QString keptHtml
            = ReminderMail::lastLinkHtml(history.recent(name, kChecksLookedAt, twin));
    const QList<QUrl> myLinks = PageLinks::webLinks(longCheck.toUtf8(), QUrl());

    ReminderMail::Facts facts;
    facts.contact = contact.isEmpty() ? name : contact;
    facts.site = homeOf(address);
    facts.page = QString::fromUtf8(shownAddress(address));
    facts.missingSince = standing.missing()
            ? standing.since.toLocalTime().date().toString(Qt::ISODate)
            : u"my last check"_s;
    facts.myPage = myLinks.isEmpty() ? QString() : myLinks.first().toString();
    facts.linkHtml = quotedCode(keptHtml.isEmpty() ? longCheck.trimmed() : keptHtml);
    mail.subject = ReminderMail::fill(settings.subject, facts);
    mail.body = ReminderMail::fill(settings.body, facts);
    return mail;
}

void LinkReminder::open(PartnerTable& table, int twin, const ReminderMail& mail)
{
    const QString xdgEmail = QStandardPaths::findExecutable(u"xdg-email"_s);
    if (!xdgEmail.isEmpty())
        launch(xdgEmail, mail.xdgEmailArguments());
    else
        launch(u"xdg-open"_s, {QString::fromLatin1(mail.mailtoUri())});
    PartnerEvents(table.connection())
            .record({{table.fieldByName(FieldName::Name).text(), twin},
                     QDateTime::currentDateTimeUtc(),
                     PartnerEvents::Kind::Asked,
                     QString(),
                     mail.to});
}

} // namespace Quorvane
