#pragma once

#include <QByteArray>
#include <QString>

namespace Quorvane {

// The address fetched for a partner, built from the record's URL field (as UTF-8):
// a field that already begins with "http://" or "https://" (any case) is used as it stands,
// one that begins with "www." (any case) gets "http://" in front, any other gets "http://www.".
QByteArray partnerAddress(const QString& urlField);

// Why an address must not be sent, or an empty text when it may. Control characters
// (bytes below 0x20 and 0x7F) and blanks would otherwise end up in the request line.
QString addressFault(const QByteArray& address);

} // namespace Quorvane
