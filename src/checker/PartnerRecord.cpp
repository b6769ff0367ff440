/*
 * Carries data between the partner table and a check run: a record is read into a PartnerToCheck,
 * and verdicts are stamped into the table and noted in the history. stampFound() edits the
 * caller's list in place, so failed and dropped verdicts show up there. A std::exception from the
 * table reaches the caller as text.
 */
#include "checker/PartnerRecord.h"

#include "checker/RunHistory.h"
#include "store/LineList.h"

#include "store/PartnerTable.h"

#include <QDate>

namespace Quorvane {

using namespace Qt::StringLiterals;

namespace PartnerRecord {

PartnerToCheck read(PartnerTable& table, const std::function<int(const QString&)>& rowOf)
{
    PartnerToCheck partner;
    try {
        table.readCurrent();
        partner.name = table.fieldByName(u"Name"_s).text();
        // What rowOf throws also lands in readError; the name is then set but the row keeps its
        // default.
        partner.row = rowOf(partner.name);
        partner.record = table.currentIdentity();
        partner.url = table.fieldByName(u"URL"_s).text();
        partner.shortCheck = table.fieldByName(u"ShortCheck"_s).text();
        partner.longCheck = table.fieldByName(u"LongCheck"_s).text();
    } catch (const std::exception& error) {
        partner.readError = QString::fromUtf8(error.what());
    }
    return partner;
}

QString stampFound(PartnerTable& table, QList<PartnerVerdict>& verdicts, RunHistory* history)
{
    QList<RecordIdentity> records;
    // Positions in verdicts, parallel to records and found: entry k of each concerns the same
    // partner.
    QList<qsizetype> stamped;
    for (qsizetype i = 0; i < verdicts.size(); ++i) {
        if (verdicts.at(i).stamp) {
            records.append(verdicts.at(i).record);
            stamped.append(i);
        }
    }
    QList<bool> found;
    // Partners that were not found again when their stamp was written get a failed check.
    const auto markGone = [&] {
        for (qsizetype k = 0; k < found.size(); ++k) {
            if (found.at(k))
                continue;
            PartnerVerdict& verdict = verdicts[stamped.at(k)];
            verdict.code = StatusCode::MinimumMissing;
            verdict.shortFound = false;
            verdict.longFound = false;
            verdict.stamp = false;
            verdict.error = u"removed or renamed by another program during the check"_s;
        }
    };
    const auto keep = [&] {
        if (history)
            history->note(verdicts);
    };
    // With nothing to stamp the table is left alone, but the verdicts still go into the history.
    if (records.isEmpty()) {
        keep();
        return {};
    }
    QString failure;
    bool kept = false;
    try {
        // The callback needs found to be filled, and markGone() comes before keep() so that the
        // history records the failed checks.
        table.stampDate(u"LastFound"_s, QDate::currentDate(), records, found, [&] {
            markGone();
            keep();
            kept = true;
        });
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
        // With stamps wanted at 0, 2 and 4 and one entry in found, the cut is at 2, leaving
        // verdicts 0 and 1.
        verdicts.resize(stamped.at(found.size()));
    }
    // The callback did not complete, so its work is done here, after the cut, on the remaining
    // verdicts.
    if (!kept) {
        markGone();
        keep();
    }
    return failure;
}

QString defaultLongCheck(const QString& fileName)
{
    try {
        return LineList::join(LineList::load(fileName));
    } catch (const std::exception&) {
        return {};
    }
}

} // namespace PartnerRecord

} // namespace Quorvane
