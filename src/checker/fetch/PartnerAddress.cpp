#include "checker/fetch/PartnerAddress.h"

#include <algorithm>
#include <optional>

namespace Quorvane {

using namespace Qt::StringLiterals;

namespace {

// ASCII-only comparison: Unicode case folding would let look-alikes such as U+017F match "s".
bool startsWithNoCase(const QByteArray& text, const char* prefix)
{
    const qsizetype length = qstrlen(prefix);
    return text.size() >= length && qstrnicmp(text.constData(), length, prefix, length) == 0;
}

bool isForbidden(char byte)
{
    const auto value = static_cast<unsigned char>(byte);
    return value < 0x20 || value == 0x7F || value == ' ';
}

// The user information of an address: where it begins, and where its closing "@" stands; empty
// when the address has none. The authority runs from after "://" to the first "/", "?" or "#".
struct UserInfo {
    qsizetype begin = 0;
    qsizetype at = 0;
};

std::optional<UserInfo> userInfoOf(const QByteArray& address)
{
    const qsizetype scheme = address.indexOf("://");
    if (scheme < 0)
        return std::nullopt;
    const qsizetype begin = scheme + 3;
    qsizetype end = begin;
    while (end < address.size() && !QByteArrayView("/?#").contains(address.at(end)))
        ++end;
    const qsizetype at = end > begin ? address.lastIndexOf('@', end - 1) : -1;
    if (at < begin)
        return std::nullopt;
    return UserInfo{begin, at};
}

} // namespace

QByteArray withoutCredentials(const QByteArray& address)
{
    const std::optional<UserInfo> info = userInfoOf(address);
    if (!info)
        return address;
    return address.left(info->begin) + address.mid(info->at + 1);
}

QByteArray shownAddress(const QByteArray& address)
{
    const std::optional<UserInfo> info = userInfoOf(address);
    if (!info)
        return address;
    const qsizetype colon = address.indexOf(':', info->begin);
    // A user name alone may be the secret itself (a token): it goes too.
    if (colon < 0 || colon >= info->at)
        return address.left(info->begin) + "***" + address.mid(info->at);
    return address.left(colon + 1) + "***" + address.mid(info->at);
}

QByteArray partnerAddress(const QString& urlField)
{
    const QByteArray field = urlField.toUtf8();
    if (startsWithNoCase(field, "http://") || startsWithNoCase(field, "https://"))
        return field;
    if (startsWithNoCase(field, "www."))
        return "http://" + field;
    return "http://www." + field;
}

QString addressFault(const QByteArray& address)
{
    if (std::any_of(address.cbegin(), address.cend(), isForbidden))
        return u"address contains control characters or blanks"_s;
    return {};
}

QString urlFieldFor(const QByteArray& address, const QString& oldField)
{
    const QString full = QString::fromUtf8(address);
    const QString field = oldField.trimmed();
    for (const QString& cut : {u"http://www."_s, u"http://"_s}) {
        if (full.startsWith(cut, Qt::CaseInsensitive)) {
            const QString shorter = full.mid(cut.size());
            const bool sameStyle = cut.size() == 11
                    ? !field.startsWith(u"www."_s, Qt::CaseInsensitive)
                    : field.startsWith(u"www."_s, Qt::CaseInsensitive);
            if (sameStyle && !field.contains(u"://"_s) && partnerAddress(shorter) == address)
                return shorter;
        }
    }
    return full;
}

} // namespace Quorvane
