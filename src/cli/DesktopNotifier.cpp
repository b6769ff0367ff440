#include "cli/DesktopNotifier.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QVariantMap>
#include <algorithm>

namespace Quorvane {

using namespace Qt::StringLiterals;

namespace {
const QString kService = u"org.freedesktop.Notifications"_s;
const QString kPath = u"/org/freedesktop/Notifications"_s;
const QString kInterface = u"org.freedesktop.Notifications"_s;

// A notification is a glance, not the report: past this many names the rest are counted.
constexpr qsizetype kNamesShown = 20;

// A service that takes longer than this to answer is given up on, so a hung notification
// daemon cannot hold up the check that is reporting to it.
constexpr int kAnswerTimeoutMs = 5000;

// Notification servers read the body as simple markup (b, i, u, a, img), so a partner's name
// is escaped to show as it is written. Quotes mean nothing outside a tag and are left alone.
QString escapedForBody(const QString& text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'&')
            escaped += u"&amp;"_s;
        else if (c == u'<')
            escaped += u"&lt;"_s;
        else if (c == u'>')
            escaped += u"&gt;"_s;
        else
            escaped += c;
    }
    return escaped;
}

// A name is one line of the body and all of the summary: line breaks and other control
// characters in it become single spaces.
QString foldedName(const QString& name)
{
    QString folded;
    folded.reserve(name.size());
    for (const QChar c : name)
        folded += (c.category() == QChar::Other_Control || c == QChar::LineSeparator
                   || c == QChar::ParagraphSeparator)
                ? u' '
                : c;
    return folded;
}

QString whyNotSent(const QDBusError& error)
{
    switch (error.type()) {
    case QDBusError::NoError: // an answer that is neither a reply nor an error
        return u"the notification service (%1) gave no answer"_s.arg(kService);
    case QDBusError::ServiceUnknown:
        return u"no notification service (%1) on the session bus"_s.arg(kService);
    case QDBusError::NoReply:
    case QDBusError::Timeout:
    case QDBusError::TimedOut:
        return u"the notification service (%1) did not answer within %2 seconds"_s.arg(
                kService, QString::number(kAnswerTimeoutMs / 1000));
    default:
        return u"the notification service (%1) refused the notification: %2 (%3)"_s.arg(
                kService, error.message(), error.name());
    }
}
} // namespace

namespace {
// The run's changes end with what is new of the partners' agreements (see RunAgreements), in
// their own words.
bool isAgreementNews(const QString& change)
{
    const QString said = change.section(u": "_s, 1);
    return said.startsWith(u"agreement "_s) || said.startsWith(u"no answer since "_s);
}

// What the news says of a lost partner: how its trade now stands when that changed too.
// ... or, when its page is gone, the change that says so ("Acme: the page is gone: 404").
QString lostLine(const RunNews& news, const QString& name)
{
    for (const auto& [partner, sentence] : news.trades) {
        if (partner == name)
            return sentence;
    }
    for (const QString& change : news.changed) {
        if (change.startsWith(name + u": the page is gone"_s))
            return change;
    }
    return name;
}

// The changes that the lines of the lost partners do not say already.
QStringList otherChanges(const RunNews& news)
{
    QStringList changes;
    for (const QString& change : news.changed) {
        const QString name = change.section(u": "_s, 0, 0);
        if (!news.newlyLost.contains(name) || lostLine(news, name) != change)
            changes.append(change);
    }
    return changes;
}

// The trades that changed for partners that were not lost.
QStringList otherTrades(const RunNews& news)
{
    QStringList sentences;
    for (const auto& [partner, sentence] : news.trades) {
        if (!news.newlyLost.contains(partner))
            sentences.append(sentence);
    }
    return sentences;
}
} // namespace

QString DesktopNotifier::summary(const RunNews& news)
{
    if (!news.nothingRead.isEmpty())
        return u"No partner's page could be read"_s;
    if (news.newlyLost.size() == 1)
        return u"Link lost: %1"_s.arg(foldedName(news.newlyLost.constFirst()));
    if (news.newlyLost.size() > 1)
        return u"%1 links lost"_s.arg(news.newlyLost.size());
    if (news.changed.size() == 1) {
        const QString& change = news.changed.constFirst();
        return (isAgreementNews(change) ? u"Agreement: %1"_s : u"Link changed: %1"_s)
                .arg(foldedName(change.section(u": "_s, 0, 0)));
    }
    if (news.changed.size() > 1)
        return u"%1 links changed"_s.arg(news.changed.size());
    if (news.trades.size() == 1)
        return u"Trade changed: %1"_s.arg(foldedName(news.trades.constFirst().first));
    if (news.trades.size() > 1)
        return u"%1 trades changed"_s.arg(news.trades.size());
    return u"No links lost"_s;
}

QString DesktopNotifier::body(const RunNews& news)
{
    QStringList lines;
    if (!news.nothingRead.isEmpty())
        lines += escapedForBody(u"Nothing was checked; the first said: "_s + news.nothingRead);
    for (const QString& name : news.newlyLost.first(std::min(news.newlyLost.size(), kNamesShown)))
        lines += escapedForBody(foldedName(lostLine(news, name)));
    if (news.newlyLost.size() > kNamesShown)
        lines += u"and %1 more"_s.arg(news.newlyLost.size() - kNamesShown);
    const QStringList changes = otherChanges(news);
    for (const QString& change : changes.first(std::min(changes.size(), kNamesShown)))
        lines += escapedForBody(foldedName(change));
    if (changes.size() > kNamesShown)
        lines += u"and %1 more changed"_s.arg(changes.size() - kNamesShown);
    const QStringList trades = otherTrades(news);
    for (const QString& sentence : trades.first(std::min(trades.size(), kNamesShown)))
        lines += escapedForBody(foldedName(sentence));
    if (trades.size() > kNamesShown)
        lines += u"and %1 more trades changed"_s.arg(trades.size() - kNamesShown);
    if (news.failed == 1)
        lines += u"1 page could not be checked"_s;
    else if (news.failed > 1)
        lines += u"%1 pages could not be checked"_s.arg(news.failed);
    return lines.join(u'\n');
}

QString DesktopNotifier::notify(const RunNews& news)
{
    if (!news.worthTelling())
        return {};

    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        QString why = bus.lastError().message();
        if (why.isEmpty()) {
            why = qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")
                    ? u"DBUS_SESSION_BUS_ADDRESS is not set"_s
                    : u"cannot connect to %1"_s.arg(
                            qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"));
        }
        return u"no session bus: %1"_s.arg(why);
    }

    // Notify(app_name s, replaces_id u, app_icon s, summary s, body s, actions as,
    //        hints a{sv}, expire_timeout i): each argument in the type that marshals as its
    // signature asks, or the service does not recognise the call.
    const QVariantMap hints{
            {u"category"_s, u"network"_s},
            {u"desktop-entry"_s, u"quorvane"_s},
            {u"urgency"_s, QVariant::fromValue(static_cast<uchar>(1))}, // normal
    };
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, u"Notify"_s);
    call << u"Quorvane"_s << static_cast<uint>(0) << u"quorvane"_s << summary(news) << body(news)
         << QStringList() << hints << static_cast<qint32>(-1);

    const QDBusMessage answer = bus.call(call, QDBus::Block, kAnswerTimeoutMs);
    if (answer.type() != QDBusMessage::ReplyMessage)
        return whyNotSent(QDBusError(answer));
    return {};
}

} // namespace Quorvane
