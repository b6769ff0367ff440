#include "checker/run/TableRun.h"

#include "checker/page/MatchEvaluation.h"

#include "checker/run/RunDisplay.h"
#include "checker/run/RunHistory.h"
#include "store/history/CheckHistory.h"
#include "store/history/PartnerMyPages.h"
#include "store/history/PartnerRenderModes.h"
#include "store/table/DateStamps.h"
#include "store/table/FieldNames.h"
#include "store/table/PartnerClaims.h"
#include "store/table/PartnerRules.h"
#include "store/table/PartnerTable.h"
#include "store/table/RunLock.h"
#include "store/table/TableFile.h"
#include "text/QvError.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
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
    claimTable();
    if (table_.isEditing()) {
        if (display_.postPendingEdit())
            table_.post();
        else
            table_.cancel();
    }
    total_ = selectedOnly ? 1 : table_.recordCount();
    display_.begin(total_);
    begun_ = true;
    tellClockEarlier();
    QString unreadable;
    defaultLongCheck_ = PartnerRules::defaultLongCheck(table_.folder(), &unreadable);
    if (!unreadable.isEmpty())
        display_.defaultsUnreadable(unreadable);
    myPages_ = PartnerMyPages(table_.connection()).all();
    renderModes_ = PartnerRenderModes(table_.connection()).all();
    agreements_.begin(table_);
    if (options_.keepHistory)
        history_ = std::make_unique<RunHistory>(table_);
    if (!selectedOnly)
        table_.first();
}

// The table is this run's alone, or the run does not begin: another check of it would tell the
// same losses again and keep a second check of every partner beside this one's.
void TableRun::claimTable()
{
    if (TableFile::inDatabase(table_.folder())) {
        claims_ = std::make_unique<PartnerClaims>(TableFile::path(table_.folder()));
        return;
    }
    const QString file = QFileInfo(TableFile::path(table_.folder())).absoluteFilePath();
    runLock_ = std::make_unique<RunLock>(file);
    std::optional<RunLock::Holder> holder = runLock_->tryTake();
    const std::chrono::milliseconds patience = display_.patienceForOtherRun();
    if (holder && patience.count() > 0) {
        display_.waitingForOtherRun(holder->words(), patience);
        const auto since = std::chrono::steady_clock::now();
        holder = runLock_->take(patience, [this] { return !display_.isAbortRequested(); });
        if (!holder)
            display_.waitedForOtherRun(std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::steady_clock::now() - since));
    }
    if (!holder)
        return;
    runLock_.reset();
    throw QvError(u"Another check of %1 is under way, by %2: one check of a table runs at a "
                  u"time; check again once it has ended"_s.arg(QDir::toNativeSeparators(file),
                                                               holder->words()));
}

// The history's latest check against the clock: a clock set back is said, once, as the run
// begins. What cannot be read here is left to the history's own writes to tell.
void TableRun::tellClockEarlier()
{
    QDateTime latest;
    try {
        latest = CheckHistory(table_.connection(), CheckHistory::Mode::Read).latestCheck();
    } catch (const std::exception&) {
        return;
    }
    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (!latest.isValid() || now >= latest)
        return;
    const QString format = u"yyyy-MM-dd HH:mm"_s;
    display_.clockEarlier(
            u"the clock reads %1, earlier than the last check of this table at %2: dates found "
            u"are not set back, and this run's checks are kept as of that last check"_s.arg(
                    now.toLocalTime().toString(format), latest.toLocalTime().toString(format)));
}

bool TableRun::claimed(qint64 rowid)
{
    if (!claims_ || mine_.contains(rowid))
        return true;
    if (others_.contains(rowid))
        return false;
    if (claims_->claim(rowid)) {
        mine_.insert(rowid);
        return true;
    }
    others_.insert(rowid);
    return false;
}

std::optional<PartnerToCheck> TableRun::nextPartner(bool selectedOnly, bool first)
{
    if (!first)
        table_.next();
    // Another run's partners are passed over, as the URLs ahead passed them over.
    if (claims_ && !selectedOnly) {
        while (!table_.eof() && !display_.isAbortRequested()
               && !claimed(table_.currentIdentity().rowid))
            table_.next();
    }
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
    if (claims_) {
        const qint64 rowid = partner.record.rowid;
        if (selectedOnly && !claimed(rowid))
            throw QvError(u"%1 is being checked by another check of this table right now; "
                          u"check it again once that has ended"_s.arg(partner.name));
        visited_.append(rowid);
    }
    partner.crunch = display_.crunch();
    if (partner.crunch && partner.readError.isEmpty()
        && MatchEvaluation::minimumIsAddress(partner.shortCheck))
        display_.minimumIsAddress(partner.name, partner.shortCheck);
    partner.defaultLongCheck = defaultLongCheck_;
    partner.extraSites = options_.extraSites;
    partner.myPage = myPages_.value({partner.name, partner.record.twin});
    partner.render = renderModes_.value({partner.name, partner.record.twin});
    agreements_.note(partner);
    if (history_ && partner.readError.isEmpty()) {
        partner.foundBefore = history_->foundBefore({partner.name, partner.record.twin});
        partner.missingBefore = history_->missingBefore({partner.name, partner.record.twin});
    }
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
    if (!claims_)
        return table_.textsAhead(FieldName::URL, skip, count);
    // The records ahead that this run claims, skip of them known to the run already: those it
    // learnt before and has not reached yet. A run that knows none ahead starts afresh (the
    // table may have changed under it); the claims stay what they were.
    const int current = table_.recordNumber();
    if (skip == 0)
        claimedAhead_.clear();
    while (!claimedAhead_.isEmpty() && claimedAhead_.first().first <= current)
        claimedAhead_.removeFirst();
    int next = claimedAhead_.isEmpty() ? current + 1 : claimedAhead_.last().first + 1;
    constexpr int kChunk = 64;
    while (claimedAhead_.size() < skip + count) {
        const QList<qint64> rowids = table_.rowidsAhead(next - current - 1, kChunk);
        if (rowids.isEmpty())
            break;
        const QStringList texts
                = table_.textsAhead(FieldName::URL, next - current - 1, int(rowids.size()));
        // Claimed one by one, no further than wanted.
        for (qsizetype i = 0; i < rowids.size() && claimedAhead_.size() < skip + count; ++i) {
            if (claimed(rowids.at(i)))
                claimedAhead_.append({next, texts.value(i)});
            ++next;
        }
    }
    QStringList urls;
    for (qsizetype i = skip; i < claimedAhead_.size() && urls.size() < count; ++i)
        urls.append(claimedAhead_.at(i).second);
    return urls;
}

void TableRun::settle(QList<PartnerVerdict>& verdicts)
{
    agreements_.judge(verdicts);
    const QString failure = stampFound(verdicts);
    // Counted as saved before they are shown: a display that fails to show them (a full disk
    // under the tool's output) does not unsave them.
    handedOver_ += int(verdicts.size());
    // Stored: the partners count as checked in this round, their claims go.
    for (qsizetype i = 0; claims_ && i < verdicts.size() && !visited_.isEmpty(); ++i) {
        const qint64 rowid = visited_.takeFirst();
        mine_.remove(rowid);
        claims_->settled(rowid);
    }
    agreements_.tell(verdicts);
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
    if (records.isEmpty() || !options_.stamp) {
        keep();
        // With the disk full nothing of the run can be saved any more: the run ends here, and
        // verdicts that are in no history are not shown as if they were.
        if (history_ && history_->batchFailed() && isDiskFull(history_->finish())) {
            const qsizetype unsaved = verdicts.size();
            verdicts.clear();
            return unsavedReason(history_->finish(), unsaved);
        }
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
        const qsizetype before = verdicts.size();
        // When nothing of the batch was committed, its history went with the stamps: none of
        // its verdicts is shown, so that every verdict shown is one that was saved.
        verdicts.resize(found.isEmpty() ? 0 : stamped.at(found.size()));
        failure = unsavedReason(QString::fromUtf8(error.what()), before - verdicts.size());
        kept = kept && !verdicts.isEmpty();
    }
    if (!kept) {
        markGone();
        keep();
    }
    return failure;
}

bool TableRun::isDiskFull(const QString& message)
{
    return message.contains(u"database or disk is full"_s) || message.contains(u"No space left"_s);
}

// Why a batch's verdicts were not saved, in the words of the cause: the engine's own message for
// a commit that failed after the disk filled up is about the transaction it had already given up.
QString TableRun::unsavedReason(const QString& message, qsizetype unsaved) const
{
    QString cause = message;
    if (history_ && !history_->finish().isEmpty()
        && message.contains(u"no transaction is active"_s))
        cause = history_->finish();
    if (isDiskFull(cause))
        return u"the disk is full: %1 verdict(s) of this run were not saved (%2)"_s.arg(unsaved)
                .arg(cause.trimmed());
    return cause;
}

void TableRun::end(bool selectedOnly)
{
    // The display is unlocked, and the table's claim let go, whatever fails below.
    const auto unlock = qScopeGuard([this] {
        runLock_.reset();
        claims_.reset();
        display_.unlock();
    });
    if (!begun_)
        return;
    display_.ending(selectedOnly);
    finishHistory();
    if (!historyFailure_.isEmpty())
        display_.historyNotKept(TableFile::withDamageAdvice(table_.folder(), historyFailure_));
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
    for (const QString& name : agreements_.endedLosses())
        newlyLost_.removeOne(name);
    linkChanges_ = history_->linkChanges() + agreements_.news();
    tradeChanges_ = history_->tradeChanges();
    failed_ = history_->failed();
    history_.reset();
}

bool TableRun::abortRequested() const
{
    return display_.isAbortRequested();
}

void TableRun::reportError(const QString& message)
{
    display_.reportError(endedEarly(message));
}

// The words of an error that ended the run: a damaged file is named with what to do about it;
// when the run ended before every partner's verdict was saved, how many were left without one
// (not checked, or checked and not saved); and, for
// a table another program held longer than the engine waits, which file and that it is held.
QString TableRun::endedEarly(const QString& message) const
{
    QString why = message.trimmed();
    if (why.contains(u"database is locked"_s) || why.contains(u"database table is locked"_s))
        why = u"%1 is held by another program longer than a write waits for it (%2)"_s.arg(
                QDir::toNativeSeparators(
                        QFileInfo(TableFile::path(table_.folder())).absoluteFilePath()),
                why);
    why = TableFile::withDamageAdvice(table_.folder(), why);
    if (!begun_ || handedOver_ >= total_)
        return why;
    return u"the check ended early: %1 of %2 partner(s) were not checked or not saved, %3 were: "
           u"%4"_s.arg(total_ - handedOver_)
                   .arg(total_)
                   .arg(handedOver_)
                   .arg(why);
}

} // namespace Quorvane
