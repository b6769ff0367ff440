/*
 * Gathers the sites the user's pages link to, one page at a time, and answers from that for one
 * site at a time. Each page must be taken before myLink() is asked, as a page not yet taken leaves
 * no trace in its answer.
 */
#include "checker/run/MySide.h"

#include "checker/page/PageCharset.h"
#include "checker/page/PageLinks.h"

#include <QUrl>

namespace Quorvane {

using namespace Qt::StringLiterals;

void MySide::take(const QByteArray& address, const FetchResult& page)
{
    if (!page.ok) {
        unreadable_.append(u"%1: %2"_s.arg(QString::fromUtf8(address), page.error));
        return;
    }
    const QByteArray where = page.address.isEmpty() ? address : page.address;
    QString cut;
    const QHash<QString, bool> linked
            = PageLinks::linkedSites(PageCharset::toUtf8(page.body, page.contentType),
                                     QUrl(QString::fromUtf8(where)), page.robotsTag, &cut);
    // The part after the cut may link to any site: those not linked before it are not known.
    if (!cut.isEmpty())
        unreadable_.append(u"%1: %2"_s.arg(QString::fromUtf8(address), cut));
    for (auto it = linked.cbegin(); it != linked.cend(); ++it) {
        // A new site starts as false, so a nofollow link is recorded too, and no later nofollow
        // link undoes a followed one.
        bool& followed = sites_[it.key()];
        followed = followed || it.value();
    }
}

QString MySide::myLink(const QString& site) const
{
    const auto found = sites_.constFind(site);
    if (found != sites_.cend())
        return *found ? u"followed"_s : u"nofollow"_s;
    return unreadable_.isEmpty() ? u"none"_s : u"unknown"_s;
}

QString MySide::strongest(const QStringList& myLinks)
{
    // Strongest first: the first word present wins, and an empty list gives none.
    for (const QString& word : {u"followed"_s, u"nofollow"_s, u"unknown"_s}) {
        if (myLinks.contains(word))
            return word;
    }
    return u"none"_s;
}

} // namespace Quorvane
