#pragma once

#include "fixtures/LoopbackHttpServer.h"

#include <QList>
#include <QString>
#include <chrono>

// Misbehaving servers for the check run, and partners that point at them.
namespace HostilePartners {

using Reply = LoopbackHttpServer::Reply;

inline constexpr qint64 kMiB = 1024 * 1024;
extern const QByteArray kLinkPage; // a good page, holding kLinkText
extern const QString kLinkText;

// One partner: the page its server gives, its minimum text, and the verdict it must get.
struct Partner {
    QByteArray path;
    Reply reply;
    QString shortCheck = kLinkText;
    int code = 6;
    QString reason; // empty when the page was judged
};

// The reason a redirect to, or an answer in, a protocol other than HTTP(S) fails with.
QString refused();

Reply raw(const QByteArray& bytes);
Reply silent();
Reply trickled(const QByteArray& body, std::chrono::milliseconds pause);
// Headers at once, then a body that never ends, one byte after each pause.
Reply neverFinishing(std::chrono::milliseconds pause);
// A page of one line: the link text comes after about this many bytes without a line break.
Reply oneLine(qint64 bytes);
Reply gzipBomb(qint64 inflatedBytes);
Reply headerFlood(int lines);
// A page behind one header line of that many bytes.
Reply longHeaderLine(int bytes);
// A page that holds bytes that are no UTF-8 and NUL bytes; with nulFirst a NUL comes before
// the link text, which hides it.
Reply oddBytes(bool nulFirst);

// "NN path": names sort in the order of the list.
QString nameOf(qsizetype index, const Partner& partner);
// Scripts each partner's reply and adds it to the table, each on a host of its own as partners
// live on different sites.
void add(const QString& folder, LoopbackHttpServer& server, const QList<Partner>& partners);

} // namespace HostilePartners
