/*
 * Walks the partner table for a check run on the command line and writes out each verdict. begin
 * sets the total and, for a full run, the starting record; nextPartner hands out one record at a
 * time; settle stamps a batch of verdicts and sends each through handOver to the output and the
 * progress bar. The walk keeps no cursor besides the table's current record. setLinkReport has to
 * come before the first nextPartner, which copies its values into the partner it returns.
 */
#include "cli/CliRunSteps.h"

#include "checker/PartnerRecord.h"
#include "checker/RunHistory.h"
#include "cli/StreamWrite.h"
#include "store/CheckHistory.h"
#include "store/PartnerTable.h"
#include "text/QvError.h"
#include "text/VisibleText.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <unistd.h>

namespace Quorvane {

using namespace Qt::StringLiterals;

CliRunSteps::CliRunSteps(PartnerTable& table, bool crunch, Format format, FILE* out, FILE* err)
    : table_(table)
    , crunch_(crunch)
    , format_(format)
    , out_(out)
    , err_(err)
{
    progress_ = isatty(fileno(err_)) == 1;
}

void CliRunSteps::setLinkReport(const QString& defaultLongCheck, const QStringList& sites,
                                bool requireFollowed)
{
    defaultLongCheck_ = defaultLongCheck;
    sites_ = sites;
    requireFollowed_ = requireFollowed;
}

void CliRunSteps::begin(bool selectedOnly)
{
    total_ = selectedOnly ? 1 : table_.recordCount();
    // A run over one selected partner leaves the table where the caller put it. A full run goes to
    // the first record here, because nextPartner does not move on its first call.
    if (!selectedOnly)
        table_.first();
    showProgress();
}

std::optional<PartnerToCheck> CliRunSteps::nextPartner(bool, bool first)
{
    if (!first)
        table_.next();
    if (table_.eof())
        return std::nullopt;
    PartnerToCheck partner
            = PartnerRecord::read(table_, [this](const QString&) { return table_.recordNumber(); });
    // The end is tested again after the read; what was read is dropped if the table is then at its
    // end.
    if (table_.eof())
        return std::nullopt;
    partner.crunch = crunch_;
    partner.defaultLongCheck = defaultLongCheck_;
    partner.extraSites = sites_;
    return partner;
}

QStringList CliRunSteps::upcomingUrls(int skip, int count)
{
    return table_.textsAhead(u"URL"_s, skip, count);
}

void CliRunSteps::settle(QList<PartnerVerdict>& verdicts)
{
    // Stamping comes before printing. A failure is held back until the whole batch is printed and
    // counted, and only then thrown.
    const QString failure = PartnerRecord::stampFound(table_, verdicts, history_);
    for (const PartnerVerdict& verdict : std::as_const(verdicts))
        handOver(verdict);
    if (!failure.isEmpty())
        throw QvError(failure);
}

void CliRunSteps::handOver(const PartnerVerdict& verdict)
{
    // With requireFollowed_ a worthless link counts against the partner even when its text was
    // found. Where no link report was made, the texts alone decide.
    const bool unfollowed = requireFollowed_ && verdict.link.made && verdict.link.worthless();
    anyNotFound_ = anyNotFound_ || (!verdict.shortFound && !verdict.longFound) || unfollowed;
    ++position_;
    print(verdict);
    showProgress();
}

void CliRunSteps::end(bool)
{
    // The bar is redrawn on one line without a newline, so this moves later output off it.
    if (progress_)
        std::fputs("\n", err_);
}

void CliRunSteps::reportError(const QString& message)
{
    failed_ = true;
    std::fprintf(err_, "quorvane-cli: %s\n", message.toUtf8().constData());
}

void CliRunSteps::print(const PartnerVerdict& verdict)
{
    QByteArray line;
    if (format_ == Format::Json) {
        const QJsonObject object{
                {u"name"_s, verdict.name},
                {u"address"_s, QString::fromUtf8(verdict.address)},
                {u"status"_s, Status::toInt(verdict.code)},
                {u"min_found"_s, verdict.shortFound},
                {u"pref_found"_s, verdict.longFound},
                {u"error"_s,
                 verdict.error.isEmpty() ? QJsonValue(QJsonValue::Null)
                                         : QJsonValue(verdict.error)},
                {u"previous_status"_s,
                 verdict.previousStatus ? QJsonValue(Status::toInt(*verdict.previousStatus))
                                        : QJsonValue(QJsonValue::Null)},
                {u"lost_since"_s,
                 verdict.lostSince.isValid() ? QJsonValue(CheckHistory::timeText(verdict.lostSince))
                                             : QJsonValue(QJsonValue::Null)},
        };
        QJsonObject withLink = object;
        // The key is left out, not set to null, when there is no link report.
        if (verdict.link.made)
            withLink.insert(u"link"_s, verdict.link.toJson());
        line = QJsonDocument(withLink).toJson(QJsonDocument::Compact);
    } else {
        // Text goes to a terminal: names and reasons are shown with their control characters
        // written out.
        line = visibleText(verdict.name).toUtf8() + '\t'
                + QByteArray::number(Status::toInt(verdict.code)) + '\t'
                + Status::info(verdict.code).meaning.data();
        if (!verdict.error.isEmpty())
            line += ": " + visibleText(verdict.error).toUtf8();
        if (verdict.link.made)
            line += "\tlink: " + verdict.link.word().toUtf8();
    }
    line += '\n';
    // A verdict that cannot be written ends the run: the rest could not be written either.
    StreamWrite::write(out_, line);
    StreamWrite::flush(out_);
}

void CliRunSteps::showProgress()
{
    // An empty table has a total of 0, which must not reach the division below.
    if (!progress_ || total_ <= 0)
        return;
    constexpr int width = 30;
    // Integer division rounds down: 5 of 12 partners give 30 * 5 / 12 = 12 marks and 18 dots.
    const int filled = width * position_ / total_;
    std::fprintf(err_, "\r[%s%s] %d/%d", QByteArray(filled, '#').constData(),
                 QByteArray(width - filled, '.').constData(), position_, total_);
    std::fflush(err_);
}

} // namespace Quorvane
