/*
 * Fills the reminder's templates, checks the address and hands the finished mail on in two forms.
 * fill and lastLinkHtml supply the text, which the caller puts into subject and body;
 * xdgEmailArguments and mailtoUri then only pack the fields. Neither of them calls addressFault,
 * so the caller has to do so first.
 */
#include "store/history/ReminderMail.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace Quorvane {

using namespace Qt::StringLiterals;

namespace {

// known is told apart from the text because a known fact may be empty: its placeholder then
// vanishes, while an unknown one stays.
QString factFor(QStringView name, const ReminderMail::Facts& facts, bool* known)
{
    *known = true;
    if (name == u"contact")
        return facts.contact;
    if (name == u"site")
        return facts.site;
    if (name == u"page")
        return facts.page;
    if (name == u"missing_since")
        return facts.missingSince;
    if (name == u"my_page")
        return facts.myPage;
    if (name == u"link_html")
        return facts.linkHtml;
    *known = false;
    return {};
}

QByteArray encoded(const QString& text)
{
    QString lines = text;
    // Line breaks are first brought to LF and then turned into CR LF; replacing LF directly would
    // make CR CR LF of a break that was CR LF already.
    lines.replace(u"\r\n"_s, u"\n"_s).replace(u'\r', u'\n').replace(u"\n"_s, u"\r\n"_s);
    return QUrl::toPercentEncoding(lines);
}

} // namespace

QString ReminderMail::fill(const QString& text, const Facts& facts)
{
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype open = text.indexOf(u'{', i);
        const qsizetype close = open < 0 ? -1 : text.indexOf(u'}', open);
        // No complete pair of braces is left, so the rest is copied unchanged.
        if (close < 0) {
            out += QStringView(text).sliced(i);
            break;
        }
        out += QStringView(text).sliced(i, open - i);
        bool known = false;
        const QString fact
                = factFor(QStringView(text).sliced(open + 1, close - open - 1), facts, &known);
        if (known) {
            out += fact;
            i = close + 1;
        } else {
            // Only the brace itself is passed on, and the search resumes right behind it, so a
            // placeholder inside unknown braces is still found: "{x {site}}" becomes "{x ", the
            // site and "}".
            out += u'{';
            i = open + 1;
        }
    }
    return out;
}

QString ReminderMail::addressFault(const QString& address)
{
    if (address.isEmpty())
        return u"no e-mail address"_s;
    if (address.startsWith(u'-'))
        return u"an e-mail address cannot begin with '-'"_s;
    for (const QChar c : address) {
        // The first comparison covers the blank and the control characters below it.
        if (c.unicode() <= 0x20 || c.unicode() == 0x7F || c == u',' || c == u';' || c == u'<'
            || c == u'>' || c == u'"' || c == u'?' || c == u'&')
            return u"'%1' is not one e-mail address"_s.arg(address);
    }
    // Text is needed on both sides of the last @, so "@b" and "a@" are refused.
    const qsizetype at = address.lastIndexOf(u'@');
    if (at <= 0 || at == address.size() - 1)
        return u"'%1' is not an e-mail address"_s.arg(address);
    return {};
}

QString ReminderMail::lastLinkHtml(const QList<HistoryEntry>& checks)
{
    // Read from the newest back; a report that is not valid JSON or has no html gives an empty
    // text, and the next older check is tried.
    for (auto it = checks.crbegin(); it != checks.crend(); ++it) {
        if (it->link.isEmpty())
            continue;
        const QString html = QJsonDocument::fromJson(it->link).object().value(u"html"_s).toString();
        if (!html.isEmpty())
            return html;
    }
    return {};
}

QStringList ReminderMail::xdgEmailArguments() const
{
    return {u"--utf8"_s, u"--subject"_s, subject, u"--body"_s, body, to};
}

QByteArray ReminderMail::mailtoUri() const
{
    // Encoding turns an & in the subject into %26, so it cannot start another field; the @ of the
    // address stays readable.
    return "mailto:" + QUrl::toPercentEncoding(to, "@") + "?subject=" + encoded(subject)
            + "&body=" + encoded(body);
}

} // namespace Quorvane
