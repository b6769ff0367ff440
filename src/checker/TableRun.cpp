#include "checker/TableRun.h"

#include "checker/RunDisplay.h"
#include "checker/RunHistory.h"
#include "store/DateStamps.h"
#include "store/FieldNames.h"
#include "store/PartnerRules.h"
#include "store/PartnerTable.h"
#include "text/QvError.h"

#include <QDate>
#include <QScopeGuard>

namespace Quorvane {

using namespace Qt::StringLiterals;

TableRun::TableRun(PartnerTable& table, RunDisplay& display, TableRunOptions options)
    : table_(table)
    , display_(display)
    , options_(std::move(options))
{
}

TableRun::~TableRun() = default;

void TableRun::begin(bool selectedOnly)
{
    if (table_.isEditing()) {
        if (display_.postPendingEdit())
            table_.post();
        else
            table_.cancel();
    }
    display_.begin(selectedOnly ? 1 : table_.recordCount());
    defaultLongCheck_ = PartnerRules::defaultLongCheck(table_.folder());
    if (options_.keepHistory)
        history_ = std::make_unique<RunHistory>(table_);
    if (!selectedOnly)
        table_.first();
}

std::optional<PartnerToCheck> TableRun::nextPartner(bool selectedOnly, bool first)
{
    if (!first)
        table_.next();
    if (table_.eof() || display_.isAbortRequested())
        return std::nullopt;
    if (selectedOnly) {
        if (const std::optional<QString> name = display_.selectedName())
            table_.findKey(*name);
    }
    PartnerToCheck partner = readPartner();
    // Reading may find that another program removed the last record meanwhile.
    if (table_.eof())
        return std::nullopt;
    partner.crunch = display_.crunch();
    partner.defaultLongCheck = defaultLongCheck_;
    partner.extraSites = options_.extraSites;
    return partner;
}

// The current record's name, its row, identity, address and check texts, from one read of the
// record. A failure after the name was read keeps the name and row and says why in readError.
PartnerToCheck TableRun::readPartner()
{
    PartnerToCheck partner;
    try {
        table_.readCurrent();
        partner.name = table_.fieldByName(FieldName::Name).text();
        partner.row = display_.rowOf(partner.name, table_.recordNumber());
        partner.record = table_.currentIdentity();
        partner.url = table_.fieldByName(FieldName::URL).text();
        partner.shortCheck = table_.fieldByName(FieldName::ShortCheck).text();
        partner.longCheck = table_.fieldByName(FieldName::LongCheck).text();
    } catch (const std::exception& error) {
        partner.readError = QString::fromUtf8(error.what());
    }
    return partner;
}

QStringList TableRun::upcomingUrls(int skip, int count)
{
    return table_.textsAhead(FieldName::URL, skip, count);
}

void TableRun::settle(QList<PartnerVerdict>& verdicts)
{
    const QString failure = stampFound(verdicts);
    display_.showVerdicts(verdicts);
    if (!failure.isEmpty())
        throw QvError(failure);
}

// Stamps today's date as LastFound on every verdict that asks for it, in one transaction; a
// partner no longer in the table (removed or renamed by another program during the check)
// gets a failed check with the reason instead. The verdicts are then kept in the run's history,
// when there is one, in the same transaction (one commit per batch). When the table refuses a
// stamp, the verdicts from that partner on are dropped (the ones before it are stamped and may
// be shown) and the table's message is returned; otherwise an empty text.
QString TableRun::stampFound(QList<PartnerVerdict>& verdicts)
{
    QList<RecordIdentity> records;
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
        if (history_)
            history_->note(verdicts);
    };
    if (records.isEmpty()) {
        keep();
        return {};
    }
    QString failure;
    bool kept = false;
    try {
        DateStamps(table_, FieldName::LastFound).stamp(QDate::currentDate(), records, found, [&] {
            markGone();
            keep();
            kept = true;
        });
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
        verdicts.resize(stamped.at(found.size()));
    }
    if (!kept) {
        markGone();
        keep();
    }
    return failure;
}

void TableRun::end(bool selectedOnly)
{
    // The display is unlocked whatever fails below.
    const auto unlock = qScopeGuard([this] { display_.unlock(); });
    display_.ending(selectedOnly);
    finishHistory();
    if (!historyFailure_.isEmpty())
        display_.historyNotKept(historyFailure_);
    if (!selectedOnly)
        table_.first();
}

// The history is let go at the end of the run, on the table's thread, before anyone may close
// the table; what the run learnt from it stays.
void TableRun::finishHistory()
{
    if (!history_)
        return;
    historyFailure_ = history_->finish();
    newlyLost_ = history_->newlyLost();
    failed_ = history_->failed();
    history_.reset();
}

void TableRun::reportError(const QString& message)
{
    display_.reportError(message);
}

} // namespace Quorvane
