#pragma once

#include <QByteArray>
#include <QString>

namespace Quorvane {

// The address fetched for a partner, built from the record's URL field (as UTF-8):
// a field that already begins with "http://" or "https://" (any case) is used as it stands,
// one that begins with "www." (any case) gets "http://" in front, any other gets "http://www.".
QByteArray partnerAddress(const QString& urlField);

// A URL field for the address, written as the old field was: without "http://" (and "www.")
// when the old one left them out and partnerAddress() puts them back; the address otherwise.
QString urlFieldFor(const QByteArray& address, const QString& oldField);

// The address as it is requested: without a user name or password written into it, which the
// request never sends unasked.
QByteArray withoutCredentials(const QByteArray& address);

// The address as it is shown or printed: a password written into it is masked ("user:***@"),
// and so is a user name without one ("***@"), which may be a token.
QByteArray shownAddress(const QByteArray& address);

// Why an address must not be sent, or an empty text when it may. Control characters
// (bytes below 0x20 and 0x7F) and blanks would otherwise end up in the request line.
QString addressFault(const QByteArray& address);

} // namespace Quorvane
