/*
 * Builds scripted replies for a loopback server and registers them as partners. Builders take a
 * blank reply or a ready-made one and change the few properties that make it misbehave. add() then
 * serves each reply under its path and writes a table row whose URL leads back to it, using the
 * port the server has at that moment.
 */
#include "HostilePartners.h"

#include "GzipBomb.h"
#include "support/TableSql.h"

#include <curl/curl.h>

using namespace Qt::StringLiterals;

namespace HostilePartners {

const QByteArray kLinkPage
        = "<html><body>Partner of <a href=\"http://me.localhost/\">Me Example</a></body></html>";
const QString kLinkText = u"Me Example"_s;

QString refused()
{
    // Taken from libcurl itself, so the expected reason follows the wording of the library in use.
    return QString::fromUtf8(curl_easy_strerror(CURLE_UNSUPPORTED_PROTOCOL));
}

Reply raw(const QByteArray& bytes)
{
    Reply reply;
    reply.raw = bytes;
    return reply;
}

Reply silent()
{
    Reply reply;
    reply.silent = true;
    return reply;
}

Reply trickled(const QByteArray& body, std::chrono::milliseconds pause)
{
    Reply reply = LoopbackHttpServer::page(body);
    reply.trickle = pause;
    return reply;
}

Reply neverFinishing(std::chrono::milliseconds pause)
{
    Reply reply = LoopbackHttpServer::endless("x", pause);
    // HTTP/1.0 without a Content-Length: the body lasts until the connection closes, so the head
    // gives the client no size to refuse.
    reply.raw = "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n<html>";
    return reply;
}

Reply oneLine(qint64 bytes)
{
    Reply reply = LoopbackHttpServer::page("<html><body>");
    reply.filler = QByteArray(kMiB, 'w');
    // Whole pieces only: 7 MiB gives 7 repeats, and a remainder below 1 MiB is dropped.
    reply.fillerRepeats = bytes / kMiB;
    reply.trailer = " Partner of " + kLinkText.toUtf8() + "</body></html>";
    return reply;
}

Reply gzipBomb(qint64 inflatedBytes)
{
    Reply reply = LoopbackHttpServer::page(gzipOfZeros(inflatedBytes));
    reply.headers.append("Content-Encoding: gzip");
    return reply;
}

Reply headerFlood(int lines)
{
    Reply reply = LoopbackHttpServer::page(kLinkPage);
    reply.headerFlood = lines;
    return reply;
}

Reply longHeaderLine(int bytes)
{
    Reply reply = LoopbackHttpServer::page(kLinkPage);
    reply.headers.append("X-Filler: " + QByteArray(bytes, 'x'));
    return reply;
}

Reply oddBytes(bool nulFirst)
{
    // Bytes that are no UTF-8 at all, a UTF-16 surrogate and an overlong lead byte.
    static const char kBadUtf8[] = "\xFF\xFE\xC3\x28\xED\xA0\x80\xC0";
    // Made with an explicit length, since a NUL in a plain string literal would end the text
    // there.
    const QByteArray nul(1, '\0');
    const QByteArray text = " Partner of " + kLinkText.toUtf8() + ' ';
    const QByteArray body = nulFirst
            ? "<html>" + nul + text + "</html>"
            : "<html>" + QByteArray(kBadUtf8) + text + nul + nul + "</html>" + nul;
    return LoopbackHttpServer::page(body);
}

QString nameOf(qsizetype index, const Partner& partner)
{
    // Index 3 with path "/redirect-loop" gives "03 redirect-loop". Two digits keep the names in
    // list order up to index 99.
    return u"%1 %2"_s.arg(index, 2, 10, QChar(u'0')).arg(QString::fromUtf8(partner.path.mid(1)));
}

void add(const QString& folder, LoopbackHttpServer& server, const QList<Partner>& partners)
{
    const QByteArray port = QByteArray::number(server.port());
    for (qsizetype i = 0; i < partners.size(); ++i) {
        const Partner& partner = partners.at(i);
        server.serve(partner.path, partner.reply);
        // The index makes the host unique, h0.localhost, h1.localhost and so on, while the port
        // stays that of the one server.
        const QString url = QString::fromUtf8("http://h" + QByteArray::number(i)
                                              + ".localhost:" + port + partner.path);
        TableSql::addPartner(folder, nameOf(i, partner), url, partner.shortCheck);
    }
}

} // namespace HostilePartners
