#include "checker/find/LinkReminder.h"

#include "checker/fetch/PartnerAddress.h"
#include "checker/page/PageLinks.h"
#include "store/history/CheckHistory.h"
#include "store/history/PartnerEvents.h"
#include "store/table/FieldNames.h"
#include "store/table/PartnerRules.h"
#include "store/table/PartnerTable.h"
#include "text/QvError.h"

#include <QDateTime>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>
#include <optional>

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

// The address the e-mail field names, as people type it there: "Zoë <zoe@x.example>" or
// "mailto:zoe@x.example" is zoe@x.example.
QString bareAddress(const QString& field)
{
    QString address = field.trimmed();
    static const QRegularExpression named(u"^[^<>]*<([^<>]*)>$"_s);
    if (const QRegularExpressionMatch match = named.match(address); match.hasMatch())
        address = match.captured(1).trimmed();
    if (address.startsWith(u"mailto:"_s, Qt::CaseInsensitive))
        address = address.mid(7).trimmed();
    return address;
}

// The template without the clause that holds the placeholder: from the punctuation before it
// (a ';' or ',' goes with the clause, a sentence's end stays) to the end of its sentence. None
// when the template has no sentences to leave one out of ("{page}|{missing_since}").
std::optional<QString> withoutClauseOf(const QString& text, QStringView placeholder)
{
    const qsizetype at = text.indexOf(placeholder);
    if (at < 0)
        return text;
    qsizetype start = at;
    while (start > 0 && !QStringView(u";,.!?\n").contains(text.at(start - 1)))
        --start;
    qsizetype end = at + placeholder.size();
    while (end < text.size() && !QStringView(u".!?\n").contains(text.at(end)))
        ++end;
    if (start == 0 && end == text.size())
        return std::nullopt;
    const bool clause = start > 0 && (text.at(start - 1) == u';' || text.at(start - 1) == u',');
    if (clause)
        return text.left(start - 1) + text.mid(end);
    // A whole sentence: its end and the blank after it go too.
    if (end < text.size() && text.at(end) != u'\n')
        ++end;
    while (end < text.size() && text.at(end) == u' ')
        ++end;
    return text.left(start) + text.mid(end);
}

bool usesPlaceholder(const FindSettings& settings, QStringView name)
{
    const QString placeholder = u'{' + name.toString() + u'}';
    return settings.subject.contains(placeholder) || settings.body.contains(placeholder);
}

// A fact the mail needs and the partner does not give: the user is told what to set.
void requireFact(const FindSettings& settings, QStringView name, const QString& fact,
                 const QString& partner, const QString& whatToSet)
{
    if (fact.isEmpty() && usesPlaceholder(settings, name))
        throw QvError(
                u"'%1': the reminder's {%2} would be empty: %3, or leave {%2} out of the "
                u"[reminder] templates in quorvane.ini"_s.arg(partner, name.toString(), whatToSet));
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

QString LinkReminder::foundAtLastCheck(PartnerTable& table, int twin)
{
    const QString name = table.fieldByName(FieldName::Name).text();
    const HistoryStanding standing
            = CheckHistory(table.connection(), CheckHistory::Mode::Read).standing(name, twin);
    if (!standing.present())
        return {};
    return u"'%1' carried the link at its last check, on %2"_s.arg(
            name, standing.checked.toLocalTime().date().toString(Qt::ISODate));
}

ReminderMail LinkReminder::compose(PartnerTable& table, int twin, const FindSettings& settings,
                                   WhenFound whenFound)
{
    const QString name = table.fieldByName(FieldName::Name).text();
    if (const QString found = foundAtLastCheck(table, twin);
        !found.isEmpty() && whenFound == WhenFound::Refuse)
        throw QvError(found + u": there is no link to ask for"_s);
    ReminderMail mail;
    mail.to = bareAddress(table.fieldByName(FieldName::Contactemail).text());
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
    // The partner's own preferred code, else the default one of long.txt.
    const QString agreed = longCheck.trimmed().isEmpty()
            ? PartnerRules::defaultLongCheck(table.folder()).trimmed()
            : longCheck.trimmed();
    const QList<QUrl> myLinks = PageLinks::webLinks(agreed.toUtf8(), QUrl());

    ReminderMail::Facts facts;
    facts.contact = contact.isEmpty() ? name : contact;
    facts.site = homeOf(address);
    facts.page = QString::fromUtf8(shownAddress(address));
    facts.myPage = myLinks.isEmpty() ? QString() : myLinks.first().toString();
    facts.linkHtml = quotedCode(keptHtml.isEmpty() ? agreed : keptHtml);
    const QString code = u"give the partner a preferred HTML code (LongCheck) with the link to "
                         u"your page, or put it into long.txt"_s;
    requireFact(settings, u"my_page", facts.myPage, name, code);
    requireFact(settings, u"link_html", facts.linkHtml, name, code);
    FindSettings templates = settings;
    // Since when is only said when a check found the link missing.
    if (standing.missing()) {
        facts.missingSince = standing.since.toLocalTime().date().toString(Qt::ISODate);
    } else {
        // ... or, in a template without sentences, said to be unknown.
        facts.missingSince = u"not known"_s;
        for (QString* text : {&templates.subject, &templates.body}) {
            while (text->contains(u"{missing_since}"_s)) {
                const std::optional<QString> shorter = withoutClauseOf(*text, u"{missing_since}");
                if (!shorter)
                    break;
                *text = *shorter;
            }
        }
    }
    mail.subject = ReminderMail::fill(templates.subject, facts);
    mail.body = ReminderMail::fill(templates.body, facts);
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
