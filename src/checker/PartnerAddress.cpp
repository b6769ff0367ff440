/*
 * Turns a partner's URL field into the address to fetch and names what makes an address unfit to
 * send. partnerAddress() only adds a prefix and rejects nothing, so its result needs
 * addressFault() as well.
 */
#include "checker/PartnerAddress.h"

#include <algorithm>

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
    // Where char is signed, UTF-8 bytes from 0x80 up would be negative and count as control
    // characters without the cast.
    const auto value = static_cast<unsigned char>(byte);
    return value < 0x20 || value == 0x7F || value == ' ';
}

} // namespace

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

} // namespace Quorvane
