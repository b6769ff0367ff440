#include "cli/CliRunDisplay.h"

#include "cli/DamageAdvice.h"
#include "cli/StreamWrite.h"
#include "store/history/CheckHistory.h"
#include "store/table/TableFile.h"
#include "text/VisibleText.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <unistd.h>

namespace Quorvane {

using namespace Qt::StringLiterals;

CliRunDisplay::CliRunDisplay(bool crunch, Format format, FILE* out, FILE* err)
    : crunch_(crunch)
    , format_(format)
    , out_(out)
    , err_(err)
{
    // The bar redraws itself with carriage returns, which would only clutter a file or a pipe.
    progress_ = isatty(fileno(err_)) == 1;
}

void CliRunDisplay::waitingForOtherRun(const QString& holder, std::chrono::milliseconds patience)
{
    const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(patience).count();
    std::fprintf(err_,
                 "quorvane-cli: another check of %s is under way, by %s: waiting for it to end, "
                 "for up to %lld minute(s)\n",
                 visibleText(QDir::toNativeSeparators(
                                     QFileInfo(TableFile::path(folder_)).absoluteFilePath()))
                         .toUtf8()
                         .constData(),
                 visibleText(holder).toUtf8().constData(), static_cast<long long>(minutes));
    std::fflush(err_);
}

void CliRunDisplay::waitedForOtherRun(std::chrono::milliseconds waited)
{
    std::fprintf(err_,
                 "quorvane-cli: the other check has ended after %.1f s of waiting; this one "
                 "begins\n",
                 double(waited.count()) / 1000.0);
    std::fflush(err_);
}

void CliRunDisplay::clockEarlier(const QString& why)
{
    clearProgress();
    std::fprintf(err_, "quorvane-cli: warning: %s\n", visibleText(why).toUtf8().constData());
    std::fflush(err_);
}

void CliRunDisplay::begin(int total)
{
    total_ = total;
    showProgress();
}

void CliRunDisplay::showVerdicts(const QList<PartnerVerdict>& verdicts)
{
    for (const PartnerVerdict& verdict : verdicts)
        handOver(verdict);
}

void CliRunDisplay::handOver(const PartnerVerdict& verdict)
{
    const bool unfollowed = requireFollowed_ && verdict.link.made && verdict.link.worthless();
    // A link missing after its agreement ended is no loss.
    anyNotFound_ = anyNotFound_
            || (!verdict.agreementEnded
                && ((!verdict.shortFound && !verdict.longFound) || unfollowed));
    if (verdict.unreadable && unreadable_++ == 0)
        firstUnreadable_ = verdict.error;
    // A wall that turned the check away was reached: the machine is online.
    if (!verdict.unreadable && !verdict.blocked && !verdict.error.isEmpty() && pagesUnread_++ == 0)
        firstUnread_ = verdict.error;
    // Without long.txt's link, a partner without a link of its own got no link report.
    if (requireFollowed_ && defaultsUnreadable_ && verdict.error.isEmpty() && !verdict.link.made)
        ++unjudged_;
    ++position_;
    print(verdict);
    showProgress();
}

void CliRunDisplay::ending(bool selectedOnly)
{
    clearProgress();
    // A whole run that read no page at all says nothing of any link: most likely the machine is
    // offline, and a daily check must not count that as a result. One partner's failure is said
    // on its own line.
    nothingRead_ = !selectedOnly && position_ > 1 && pagesUnread_ == position_;
    if (nothingRead_)
        reportError(u"no partner's page could be read, so nothing was checked (is this machine "
                    u"offline?); the first said: %1"_s.arg(firstUnread_));
    // A partner that could not be read was not checked: the run did not do what it was asked.
    if (unreadable_ > 0)
        reportError(u"%1 partner record(s) could not be read: %2"_s.arg(unreadable_)
                            .arg(firstUnreadable_));
    if (unjudged_ > 0)
        reportError(u"--require-followed could not judge %1 partner(s) without a link of their "
                    u"own, as long.txt cannot be read"_s.arg(unjudged_));
}

void CliRunDisplay::defaultsUnreadable(const QString& why)
{
    defaultsUnreadable_ = true;
    clearProgress();
    std::fprintf(err_, "quorvane-cli: %s: the link report has no default link to look for\n",
                 visibleText(why).toUtf8().constData());
}

void CliRunDisplay::minimumIsAddress(const QString& name, const QString& shortCheck)
{
    clearProgress();
    std::fprintf(err_,
                 "quorvane-cli: %s: the minimum text '%s' is an address; with blanks and tags "
                 "ignored (the default; --no-crunch keeps them) the addresses in the page's links "
                 "go with its tags, so it is found only where the page shows it as text\n",
                 visibleText(name).toUtf8().constData(),
                 visibleText(shortCheck).toUtf8().constData());
}

void CliRunDisplay::historyNotKept(const QString& why)
{
    clearProgress();
    // A check whose history is lost has not done what it was asked: the exit status says so.
    failed_ = true;
    std::fprintf(err_, "quorvane-cli: the check history was not kept: %s\n",
                 withDamageAdvice(folder_, why.trimmed()).toUtf8().constData());
}

void CliRunDisplay::reportError(const QString& message)
{
    failed_ = true;
    clearProgress();
    std::fprintf(err_, "quorvane-cli: %s\n",
                 withDamageAdvice(folder_, message.trimmed()).toUtf8().constData());
}

void CliRunDisplay::print(const PartnerVerdict& verdict)
{
    QByteArray line;
    if (format_ == Format::Json) {
        const QJsonObject object{
                {u"name"_s, verdict.name},
                {u"address"_s, QString::fromUtf8(verdict.address)},
                {u"status"_s, Status::toInt(verdict.code)},
                {u"status_text"_s, Status::meaningOf(verdict.code)},
                {u"min_found"_s, verdict.shortFound},
                {u"pref_found"_s, verdict.longFound},
                {u"error"_s,
                 verdict.error.isEmpty() ? QJsonValue(QJsonValue::Null)
                                         : QJsonValue(verdict.error)},
                {u"blocked"_s, verdict.blocked},
                {u"rendered"_s, verdict.rendered},
                {u"render_note"_s,
                 verdict.renderNote.isEmpty() ? QJsonValue(QJsonValue::Null)
                                              : QJsonValue(verdict.renderNote)},
                {u"gone"_s,
                 verdict.gone.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(verdict.gone)},
                {u"previous_status"_s,
                 verdict.previousStatus ? QJsonValue(Status::toInt(*verdict.previousStatus))
                                        : QJsonValue(QJsonValue::Null)},
                {u"lost_since"_s,
                 verdict.lostSince.isValid() ? QJsonValue(CheckHistory::timeText(verdict.lostSince))
                                             : QJsonValue(QJsonValue::Null)},
        };
        QJsonObject withLink = object;
        if (verdict.link.made) {
            withLink.insert(u"link"_s, verdict.link.toJson());
            withLink.insert(u"agreement"_s, verdict.agreement.toJson());
        }
        if (preferredAsTextOnly(verdict))
            withLink.insert(u"pref_found_as_text_only"_s, true);
        if (!verdict.agreementTerm.isEmpty()) {
            withLink.insert(u"agreement_term"_s, verdict.agreementTerm);
            withLink.insert(u"agreement_ended"_s, verdict.agreementEnded);
        }
        if (!verdict.unanswered.isEmpty())
            withLink.insert(u"unanswered"_s, verdict.unanswered);
        if (!verdict.crawler.isEmpty())
            withLink.insert(u"crawler"_s, verdict.crawler);
        if (!verdict.balance.isEmpty()) {
            withLink.insert(u"my_link"_s, verdict.myLink);
            withLink.insert(u"balance"_s, verdict.balance);
            withLink.insert(u"balance_since"_s,
                            verdict.balanceSince.isValid()
                                    ? QJsonValue(CheckHistory::timeText(verdict.balanceSince))
                                    : QJsonValue(QJsonValue::Null));
        }
        line = QJsonDocument(withLink).toJson(QJsonDocument::Compact);
    } else {
        // Text goes to a terminal: names and reasons are shown with their control characters
        // written out.
        line = visibleText(verdict.name).toUtf8() + '\t'
                + QByteArray::number(Status::toInt(verdict.code)) + '\t'
                + Status::meaningOf(verdict.code).toUtf8();
        if (!verdict.error.isEmpty() && !Status::meaningSays(verdict.code, verdict.error))
            line += ": " + visibleText(verdict.error).toUtf8();
        else if (!verdict.gone.isEmpty())
            line += ": " + verdict.gone.toUtf8();
        if (verdict.link.made)
            line += "\tlink: " + verdict.link.word().toUtf8();
        if (preferredAsTextOnly(verdict))
            line += "\tpreferred code found as text only, without its link";
        // The link's word already says how it is followed: the text adds what else differs.
        if (const QStringList differences
            = LinkAgreement{verdict.agreement.target, verdict.agreement.anchor, {}}.differences();
            !differences.isEmpty())
            line += "\tagreement: " + visibleText(differences.join(u"; "_s)).toUtf8();
        if (!verdict.agreementTerm.isEmpty())
            line += '\t' + verdict.agreementTerm.toUtf8();
        if (!verdict.unanswered.isEmpty())
            line += '\t' + verdict.unanswered.toUtf8();
        if (!verdict.crawler.isEmpty())
            line += "\tcrawler: " + visibleText(verdict.crawler).toUtf8();
        if (!verdict.balance.isEmpty())
            line += "\tbalance: " + verdict.balance.toUtf8();
        if (!verdict.renderNote.isEmpty())
            line += (verdict.rendered ? "\trendered: " : "\tscripts: ")
                    + visibleText(verdict.renderNote).toUtf8();
        const QString change = changeWords(verdict);
        if (!change.isEmpty())
            line += '\t' + change.toUtf8();
    }
    line += '\n';
    // The bar goes before the line does, so that a terminal that shows both streams shows the
    // verdict alone on its line; it is drawn again below the line.
    clearProgress();
    // A verdict that cannot be written ends the run: the rest could not be written either.
    StreamWrite::write(out_, line);
    StreamWrite::flush(out_);
}

void CliRunDisplay::showProgress()
{
    if (!progress_ || total_ <= 0)
        return;
    constexpr int width = 30;
    const int filled = width * position_ / total_;
    std::fprintf(err_, "\r[%s%s] %d/%d", QByteArray(filled, '#').constData(),
                 QByteArray(width - filled, '.').constData(), position_, total_);
    std::fflush(err_);
    barShown_ = true;
}

void CliRunDisplay::clearProgress()
{
    if (!barShown_)
        return;
    // Back to the start of the line and erased to its end (ECMA-48 EL), as curl and apt do.
    std::fputs("\r\033[K", err_);
    std::fflush(err_);
    barShown_ = false;
}

bool CliRunDisplay::preferredAsTextOnly(const PartnerVerdict& verdict)
{
    // With blanks and tags ignored the preferred code shrinks to its anchor text: found, while
    // the link report, which read the whole page, saw no link to the site.
    return verdict.longFound && verdict.link.made && verdict.link.count == 0
            && verdict.link.cut.isEmpty();
}

QString CliRunDisplay::changeWords(const PartnerVerdict& verdict)
{
    if (verdict.newlyLost)
        return u"newly lost"_s;
    // A first check has nothing to compare with: its miss is no news.
    if (verdict.lostSince.isValid() && verdict.previousStatus)
        return u"missing since "_s + verdict.lostSince.toLocalTime().date().toString(Qt::ISODate);
    if (verdict.previousStatus && Status::outcome(verdict.code, !verdict.error.isEmpty()) == true
        && wasMissing(*verdict.previousStatus))
        return u"back"_s;
    return {};
}

bool CliRunDisplay::wasMissing(StatusCode previous)
{
    // A previous check that judged no page says nothing of the link. Its failure is not kept
    // with its code, so a failed fetch (code 6) counts as a miss here: at worst "back" is said
    // after a check that could not read the page.
    return Status::outcome(previous, false) == false;
}

} // namespace Quorvane
