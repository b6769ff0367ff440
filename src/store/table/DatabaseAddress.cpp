/*
 * Recognises a PostgreSQL address, splits it into the parts a connection needs, and hides or
 * strips its password. parse() is the one way here to fill an object, and it throws rather than
 * return a half-read address. The full text is kept beside the parts, so shown() and
 * withoutPassword() rewrite that text by pattern instead of rebuilding it. Errors pass through
 * badAddress(), which redacts the address before quoting it.
 */
#include "store/table/DatabaseAddress.h"

#include "text/QvError.h"

#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

namespace Quorvane {

using namespace Qt::StringLiterals;

namespace {
const QString kHidden = u"***"_s;

// scheme://user:password@ ... : the password between the first ':' after the scheme and the
// last '@' before the path (of any scheme: a mistyped one is shown too).
const QRegularExpression& userInfoPassword()
{
    static const QRegularExpression pattern(u"([a-z][a-z0-9+.-]*://[^/?#@:\\s]*):[^/?#\\s]*@"_s,
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// password=... as a parameter after '?' or in a libpq keyword list.
const QRegularExpression& passwordParameter()
{
    // The quoted form is tried first, so that password='a b' is taken whole and not just up to the
    // space.
    static const QRegularExpression pattern(u"(\\bpassword\\s*=\\s*)('[^']*'|[^&\\s]*)"_s,
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

QvError badAddress(const QString& text, const QString& why)
{
    // Both values go into one arg() call: in a chained call, a percent escape in the address such
    // as %20 would be taken for a place marker. Only the address is redacted here, so a caller
    // must redact a reason that may quote it.
    return QvError(u"The database address %1 cannot be used: %2"_s.arg(
            DatabaseAddress::redact(text), why));
}
} // namespace

bool DatabaseAddress::isAddress(const QString& text)
{
    const QString trimmed = text.trimmed();
    return trimmed.startsWith(u"postgresql://"_s, Qt::CaseInsensitive)
            || trimmed.startsWith(u"postgres://"_s, Qt::CaseInsensitive);
}

QString DatabaseAddress::redact(const QString& text)
{
    QString redacted = text;
    redacted.replace(userInfoPassword(), u"\\1:"_s + kHidden + u"@"_s);
    redacted.replace(passwordParameter(), u"\\1"_s + kHidden);
    return redacted;
}

QString DatabaseAddress::passwordAdvice()
{
    return u"keep the password in ~/.pgpass or the PGPASSWORD environment variable, not in the "
           u"address"_s;
}

DatabaseAddress DatabaseAddress::parse(const QString& given)
{
    const QString text = given.trimmed();
    if (!isAddress(text))
        throw badAddress(text, u"it does not begin with postgresql://"_s);
    const QUrl url(text, QUrl::StrictMode);
    // Qt's error text can repeat the address it was given, password included.
    if (!url.isValid())
        throw badAddress(text, redact(url.errorString()));
    DatabaseAddress address;
    address.text_ = text;
    address.host_ = url.host(QUrl::FullyDecoded);
    address.port_ = url.port(-1);
    address.userName_ = url.userName(QUrl::FullyDecoded);
    address.password_ = url.password(QUrl::FullyDecoded);
    QString path = url.path(QUrl::FullyDecoded);
    if (path.startsWith(u'/'))
        path.remove(0, 1);
    // The path is already decoded, so a slash written as %2F is refused too.
    if (path.contains(u'/'))
        throw badAddress(text, u"a database name has no '/' in it"_s);
    address.databaseName_ = path;
    const QUrlQuery query(url);
    for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded)) {
        const QString name = key.trimmed().toLower();
        if (name.isEmpty() || name.contains(QRegularExpression(u"[^a-z_]"_s)))
            throw badAddress(text, u"'%1' is no parameter of a database address"_s.arg(key));
        // A password parameter replaces one given before the '@', while host, port, dbname and
        // user only fill a part still unset.
        if (name == u"password"_s)
            address.password_ = value;
        else if (name == u"host"_s && address.host_.isEmpty())
            address.host_ = value;
        else if (name == u"port"_s && address.port_ < 0)
            address.port_ = value.toInt();
        else if (name == u"dbname"_s && address.databaseName_.isEmpty())
            address.databaseName_ = value;
        else if (name == u"user"_s && address.userName_.isEmpty())
            address.userName_ = value;
        else
            address.options_.append(name + u'=' + value);
    }
    return address;
}

QString DatabaseAddress::shown() const
{
    return redact(text_);
}

QString DatabaseAddress::withoutPassword() const
{
    QString text = text_;
    text.replace(userInfoPassword(), u"\\1@"_s);
    static const QRegularExpression parameter(u"([?&])password=[^&]*(&|$)"_s,
                                              QRegularExpression::CaseInsensitiveOption);
    // Keeping the leading separator leaves ?password=x&sslmode=require as ?sslmode=require; a
    // password in last place leaves a stray '?' or '&', which the loop cuts off.
    text.replace(parameter, u"\\1"_s);
    while (text.endsWith(u'&') || text.endsWith(u'?'))
        text.chop(1);
    return text;
}

} // namespace Quorvane
