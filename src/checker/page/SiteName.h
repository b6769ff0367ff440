#pragma once

#include <QString>

namespace Quorvane {

// A site as links to it are compared: its host in lower case, without "www." and without a
// trailing dot, so that "WWW.Example.com." and "example.com" are one site. Both the pre-check of
// a page's bytes and the parse of its links compare sites this way; PageLinks::site() gives the
// same to the callers of the page's links.
class SiteName
{
public:
    // Accepts a bare host ("Example.com") or an address.
    static QString of(const QString& hostOrAddress);
};

} // namespace Quorvane
