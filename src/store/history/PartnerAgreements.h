#pragma once

#include "store/history/HistoryEntry.h"

#include <QDate>
#include <QHash>

namespace Quorvane {

class SqlConnection;

// When a partner's agreement began and when it ends (either may be left open).
struct AgreementDates {
    QDate starts; // invalid when not known
    QDate ends;   // the agreement's last day; invalid for an agreement without an end

    bool isEmpty() const { return !starts.isValid() && !ends.isValid(); }
    friend bool operator==(const AgreementDates&, const AgreementDates&) = default;
};

// The dates of each partner's agreement, kept in a table of their own in the table's file
// (PartnerAgreement, made when the first dates are kept; a file without it has none), keyed by
// name and twin like the history, so that a program that reads or writes the partner table's
// ten fields never meets them. A partner renamed takes its dates along and a partner deleted
// takes them away, unless a twin keeps the old name. Errors raise QvError.
class PartnerAgreements
{
public:
    explicit PartnerAgreements(SqlConnection& connection);

    // Every partner's dates.
    QHash<PartnerKey, AgreementDates> all();
    AgreementDates of(const PartnerKey& partner);
    // Keeps the partner's dates, or forgets them when both are empty.
    void set(const PartnerKey& partner, const AgreementDates& dates);

private:
    bool exists();
    void make();

    SqlConnection& connection_;
    bool exists_ = false; // the table was seen, or made
};

} // namespace Quorvane
