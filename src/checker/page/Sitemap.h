#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace Quorvane {

// A sitemap as sites publish them (sitemaps.org): a list of pages (<urlset>) or a list of
// further sitemaps (<sitemapindex>), as plain XML or gzip-compressed. Downloaded content: a
// file that is no sitemap, broken XML or a gzip stream that would unpack beyond kMaxBytes reads
// as what could be read of it, never more.
class Sitemap
{
public:
    // The protocol's own bound on an unpacked sitemap.
    static constexpr qsizetype kMaxBytes = 50 * 1024 * 1024;
    // The protocol's bound on the addresses of one sitemap.
    static constexpr qsizetype kMaxAddresses = 50000;

    enum class Kind {
        None,  // not a sitemap
        Pages, // <urlset>: addresses of pages
        Index  // <sitemapindex>: addresses of further sitemaps
    };

    // The sitemap in a downloaded file, unpacked first when it is gzip data.
    static Sitemap read(const QByteArray& file);
    // The bytes of gzip data unpacked, at most limit of them; error says why when it fails or
    // the data unpacks to more (what was unpacked up to the limit is still given).
    static QByteArray gunzip(const QByteArray& data, qsizetype limit, QString* error = nullptr);

    Kind kind() const { return kind_; }
    // The <loc> addresses, in order, as written (blanks around them dropped).
    const QList<QByteArray>& addresses() const { return addresses_; }
    // Why the file could not be read whole, or empty.
    const QString& problem() const { return problem_; }

private:
    Kind kind_ = Kind::None;
    QList<QByteArray> addresses_;
    QString problem_;
};

} // namespace Quorvane
