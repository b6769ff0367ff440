/*
 * Reads a downloaded sitemap into its kind and its addresses. Gzip data goes through gunzip()
 * first, plain text is cut at the same byte limit, and one pass over the XML takes the kind from
 * the root element and then collects the loc texts. Trouble on the way does not throw away what
 * was read before it, and problem_ keeps the first reason.
 */
#include "checker/page/Sitemap.h"

#include <QXmlStreamReader>
#include <zlib.h>

namespace Quorvane {

using namespace Qt::StringLiterals;

namespace {

bool isGzip(const QByteArray& data)
{
    return data.size() >= 2 && quint8(data.at(0)) == 0x1F && quint8(data.at(1)) == 0x8B;
}

} // namespace

QByteArray Sitemap::gunzip(const QByteArray& data, qsizetype limit, QString* error)
{
    z_stream stream{};
    // 16 + MAX_WBITS: a gzip header and trailer around the deflate data.
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) {
        if (error)
            *error = u"cannot unpack gzip data"_s;
        return {};
    }
    QByteArray out;
    char buffer[16384];
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = uInt(data.size());
    int result = Z_OK;
    while (result == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        result = inflate(&stream, Z_NO_FLUSH);
        const qsizetype produced = qsizetype(sizeof buffer - stream.avail_out);
        // Checked before appending, so out never exceeds limit: with 10 bytes of room and 16384
        // produced, 10 are kept and error is set. Data that unpacks to exactly limit bytes passes.
        if (out.size() + produced > limit) {
            out.append(buffer, limit - out.size());
            if (error)
                *error = u"unpacks to more than %1 bytes"_s.arg(limit);
            inflateEnd(&stream);
            return out;
        }
        out.append(buffer, produced);
        if (result == Z_BUF_ERROR && stream.avail_in == 0)
            break; // the data ends before the stream does
        if (result == Z_BUF_ERROR && produced > 0)
            result = Z_OK;
    }
    inflateEnd(&stream);
    // Only Z_STREAM_END means the trailer was reached and its checksum held; cut or damaged data
    // still yields the bytes unpacked before.
    if (result != Z_STREAM_END && error)
        *error = u"broken gzip data"_s;
    return out;
}

Sitemap Sitemap::read(const QByteArray& file)
{
    Sitemap sitemap;
    QByteArray xml = file;
    if (isGzip(file))
        xml = gunzip(file, kMaxBytes, &sitemap.problem_);
    else if (xml.size() > kMaxBytes)
        xml.truncate(kMaxBytes);
    QXmlStreamReader reader(xml);
    // Entities would let a small file stand for a huge one; a sitemap needs none.
    reader.setEntityExpansionLimit(0);
    while (!reader.atEnd() && sitemap.addresses_.size() < kMaxAddresses) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QStringView name = reader.name();
        if (sitemap.kind_ == Kind::None) {
            if (name == u"urlset"_s)
                sitemap.kind_ = Kind::Pages;
            else if (name == u"sitemapindex"_s)
                sitemap.kind_ = Kind::Index;
            else
                return sitemap; // some other XML: no sitemap
        } else if (name == u"loc"_s) {
            // A child element inside loc makes readElementText() raise a reader error, which ends
            // the loop.
            const QString address = reader.readElementText().trimmed();
            if (!address.isEmpty())
                sitemap.addresses_.append(address.toUtf8());
        }
    }
    // An unpacking error stays, as the XML error after it is usually just its consequence.
    if (reader.hasError() && sitemap.problem_.isEmpty())
        sitemap.problem_ = reader.errorString();
    return sitemap;
}

} // namespace Quorvane
