#pragma once

#include <QString>
#include <QStringList>
#include <utility>

namespace Quorvane {

// What one check run has to tell the desktop: the partners whose link was found at their
// previous check and is missing now, how many partners' pages could not be checked, the
// partners whose link changed ("NAME: change; change") and what is new of their agreements
// ("NAME: agreement ends on DATE, in 7 days", "NAME: no answer since DATE to your request"),
// and a sentence per partner whose trade's
// balance changed, with the partner's name ("Acme", "Acme no longer links to you; you still link
// to Acme").
struct RunNews {
    QStringList newlyLost;
    int failed = 0;
    QStringList changed;
    QList<std::pair<QString, QString>> trades;
    // Why no page at all could be read in the run (the first failure), or empty.
    QString nothingRead;
    // Nothing is sent otherwise.
    bool worthTelling() const
    {
        return !newlyLost.isEmpty() || !changed.isEmpty() || !trades.isEmpty()
                || !nothingRead.isEmpty();
    }
};

// Tells the desktop about a check run through the freedesktop notification service on the
// session bus.
class DesktopNotifier
{
public:
    // Sends one notification for news.worthTelling() on the session bus through
    // org.freedesktop.Notifications (Notify). Returns an empty text when it was sent or there was
    // nothing to tell, else why it could not be sent (no session bus, no notification service,
    // the service's error) - the caller prints that on stderr; it never throws.
    static QString notify(const RunNews& news);
    // The notification's summary and body, for the tests and the help.
    static QString summary(const RunNews& news);
    static QString body(const RunNews& news);
};

} // namespace Quorvane
