#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace Quorvane {

// The character set a fetched page declares, and the page turned into UTF-8 by it, in the order
// browsers sniff it: a byte-order mark (UTF-8, UTF-16LE, UTF-16BE) wins, then the charset of the
// Content-Type header when it names one that exists, then a <meta charset> or <meta
// http-equiv="Content-Type"> in the first 1,024 bytes. A page that declares nothing, UTF-8, or a
// charset iconv does not know keeps its bytes.
class PageCharset
{
public:
    // How far into the page a meta declaration is looked for.
    static constexpr qsizetype kPrescanBytes = 1024;

    // The declared charset's name, lower case (latin-1 and ASCII labels read as windows-1252,
    // as browsers read them), or empty when the page declares none.
    static QByteArray declared(const QByteArray& body, QByteArrayView contentType);
    // The page as UTF-8. Bytes the declared charset does not define become U+FFFD.
    static QByteArray toUtf8(const QByteArray& body, QByteArrayView contentType);

    // The charset parameter of a Content-Type value ("text/html; charset=...").
    static QByteArray fromContentType(QByteArrayView value);
    // utf-8, utf-16le or utf-16be when the page begins with that byte-order mark, else empty.
    static QByteArray fromByteOrderMark(QByteArrayView body);
    // The charset a <meta> tag in the first kPrescanBytes declares, or empty.
    static QByteArray fromMeta(QByteArrayView body);

private:
    static QByteArray canonical(QByteArrayView label);
};

} // namespace Quorvane
