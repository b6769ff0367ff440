#pragma once

#include "store/history/HistoryEntry.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace Quorvane {

// The mail that asks a partner for the link back: the settings' subject and body templates
// filled in, and the two ways a desktop opens it in the user's mail program, xdg-email's
// arguments and a mailto: address (RFC 6068).
struct ReminderMail {
    // What the placeholders stand for.
    struct Facts {
        QString contact;      // {contact}: the contact's name
        QString site;         // {site}: the partner's site (its home page)
        QString page;         // {page}: the partner's page that carried the link
        QString missingSince; // {missing_since}: since when the link is missing
        QString myPage;       // {my_page}: the page of mine the link points to
        QString linkHtml;     // {link_html}: the link's HTML as last found
    };

    QString to;
    QString subject;
    QString body;

    // The template with each {placeholder} replaced by its fact, in one pass (a fact that holds
    // a placeholder's name stays as it is); unknown braces stay too.
    static QString fill(const QString& text, const Facts& facts);
    // Why the address cannot be written to, or an empty text. An address is one mailbox: no
    // blanks, controls or list separators, and it never begins with '-', which a program would
    // take for an option.
    static QString addressFault(const QString& address);
    // The link's HTML at the latest of the checks (oldest first) that found a link and kept its
    // HTML in the link report; empty when none did.
    static QString lastLinkHtml(const QList<HistoryEntry>& checks);

    // xdg-email's arguments: subject, body and the address last.
    QStringList xdgEmailArguments() const;
    // "mailto:ADDRESS?subject=...&body=...", every field percent-encoded as UTF-8, line breaks
    // as CR LF.
    QByteArray mailtoUri() const;
};

} // namespace Quorvane
