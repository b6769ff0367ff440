#pragma once

#include <QString>
#include <QStringList>

// What a check run reads of one partner before its page is fetched.
struct PartnerToCheck {
    QString name;       // the saved name: the record is found again by it after stamping
    int row = -1;       // the partner's list row, or -1 when no row holds the name
    QString url;        // the URL field as stored
    QString shortCheck; // the minimum required text
    QString longCheck;  // the preferred HTML code, the memo as stored
    bool crunch = true; // blanks and tags are ignored while comparing
};

// The verdict on one partner, handed over to whoever shows it.
struct PartnerVerdict {
    QString name;
    int row = -1;
    QByteArray address;
    int code = 0;        // the status code 0..7
    bool shortFound = false;
    bool longFound = false;
    QString error;       // why the page could not be checked; empty otherwise
};

// The steps of a check run that read or change the window, the run state or the partner table.
// The window carries each out on its own thread while the run waits; the command-line tool
// carries them out directly. Steps may raise QvError.
class RunSteps
{
public:
    virtual ~RunSteps() = default;

    // Settles a pending edit, locks the window, resets every row to code 0, freezes the list and,
    // when checking every partner, moves the table to its first record.
    virtual void begin(bool selectedOnly) = 0;
    // Before each partner: false when the table is past its last record or an abort was asked
    // for; in selected mode it also positions the table on the selected partner.
    virtual bool nextPartner(bool selectedOnly) = 0;
    // Reads the current partner. An error here counts as a failed fetch.
    virtual PartnerToCheck readPartner() = 0;
    // The URL fields of up to count records after the current one, in table order, without
    // moving the table: their pages can be fetched while the current one is still awaited.
    virtual QStringList upcomingUrls(int count) = 0;
    // Stamps today's date as LastFound on the current partner, then finds it again by name.
    virtual void stampLastFound(const QString& savedName) = 0;
    virtual void handOver(const PartnerVerdict& verdict) = 0;
    // Moves the table to the next record.
    virtual void advance() = 0;
    // Unlocks the window; when checking every partner, the first row and record become current.
    virtual void end(bool selectedOnly) = 0;
    // An error that ended the run early; the end steps have run.
    virtual void reportError(const QString& message) = 0;
    // Asked from the run's own thread while it waits for a page: true ends the run at once,
    // without a verdict for the partner under check, because the program is going away.
    virtual bool stopRequested() const { return false; }
};
