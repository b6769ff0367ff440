#pragma once

#include <QByteArray>
#include <QStringList>
#include <QUrl>

namespace Quorvane {

// Whether a page can hold a link to one of the sites looked for, decided without parsing it: a
// link to a site spells the site's host name in the page's bytes, or it is relative and the page
// (or its <base href>, which then spells the host itself) is on that site. The page's UTF-8 text
// is compared as the URL parser brings a host name to (comparable()):
// - character references decoded (&#109; &#x6D; &#0109 with or without ';', &period;, &fjlig;,
//   and with their ';' the names of U+00A0 to U+00FF, &eacute; &uuml; &sup2; &copy;, and a few
//   typographic ones, &trade; &mdash; &euro;), then percent escapes (%6D, %2E), as an href's
//   value is decoded and then its host; the names of characters no host can hold (&amp; &lt; &gt;
//   &quot; &apos; &nbsp;) are left as they are, and a page with any other named reference is
//   always parsed, since &mscr; or &uuml without its ';' may spell a letter of a host;
// - compatibility forms folded (NFKC: fullwidth letters, ideographic full stops), case folded,
//   and the characters host-name preparation drops (soft hyphen, zero-width joiners, variation
//   selectors, byte-order mark) removed (HostCharacters, HostFolding);
// - each site looked for in its Unicode form and in its ASCII (punycode) form.
// So "www.", any case, protocol-relative links, entity- or percent-encoded letters and dots and
// IDN hosts in either form are all found; the check errs only towards parsing.
//
// The whole page is never folded. Its plain ASCII bytes are searched as they are, whatever their
// case (CaselessFind), for the forms that are ASCII. Any other spelling goes through a unit: a
// character that is not ASCII, a reference, an escape. Each unit is judged on its own: one
// whose text holds no character of any form (most letters of other scripts, quotation marks,
// dashes, "&#39;", "&lt;", a byte of no UTF-8 sequence, and where every host is ASCII a
// combining mark) is a barrier no form can be spelled across; a stretch between
// barriers that holds another unit is folded alone, with enough plain bytes around it for any
// form, cut only where the whole text's folding is cut the same way, unless it is too short to
// hold the shortest form. The cost is a pass over the bytes and a lookup per unit.
class LinkPrecheck
{
public:
    // page: UTF-8; address: where it came from; sites: hosts as SiteName::of() gives them.
    static bool mayLink(const QByteArray& page, const QUrl& address, const QStringList& sites);
    // The page's text as host names are compared in it; *unsure is set when it holds a named
    // character reference that might stand for a letter of a host (&uuml;, &mscr;, ...), or a
    // long run of characters that cannot be folded piece by piece (HostFolding).
    static QString comparable(const QByteArray& page, bool* unsure = nullptr);
};

} // namespace Quorvane
