#include "ui/RowHistoryTips.h"

#include "store/history/PartnerRecord.h"
#include "text/Today.h"

#include "store/history/CheckHistory.h"
#include "store/history/PartnerEvents.h"
#include "store/table/SqlConnection.h"
#include "store/table/TableFile.h"
#include "widgets/ColumnListBox.h"

#include <QHelpEvent>
#include <QListWidget>
#include <QTextDocumentFragment>
#include <QToolTip>

namespace Quorvane {

using namespace Qt::StringLiterals;

namespace {
// As many checks as the report's strip shows.
constexpr int kChecksSummed = 30;
} // namespace

RowHistoryTips::RowHistoryTips(QListWidget* list, QString folder)
    : QObject(list)
    , list_(list)
    , viewport_(list->viewport())
    , folder_(std::move(folder))
{
    viewport_->installEventFilter(this);
    // A screen reader, and whoever cannot hover, gets the tooltip's words as the row's
    // description.
    if (auto* columns = qobject_cast<ColumnListBox*>(list))
        columns->setRowDescriber([this](int row) {
            const QListWidgetItem* item = list_->item(row);
            return item ? plainTipFor(item) : QString();
        });
}

RowHistoryTips::~RowHistoryTips() = default;

QString RowHistoryTips::combined(const QString& rowTip, const QString& historyLine)
{
    if (historyLine.isEmpty() || rowTip.isEmpty())
        return rowTip.isEmpty() ? historyLine : rowTip;
    // A rich-text tooltip quotes the partner's page escaped; the line joins it as rich text too.
    if (rowTip.startsWith(u"<html>"_s))
        return rowTip + u"<br>"_s + historyLine.toHtmlEscaped();
    return rowTip + u'\n' + historyLine;
}

QString RowHistoryTips::historyLine(const QString& name, int twin)
{
    try {
        if (!history_)
            history_ = std::make_unique<CheckHistory>(folder_, CheckHistory::Mode::Read);
        QString line = history_->summary(name, kChecksSummed, twin);
        // A verdict on the page as a browser showed it says so: the page as sent differs.
        if (const QList<HistoryEntry> latest = history_->recent(name, 1, twin);
            !latest.isEmpty() && latest.last().rendered)
            line += (line.isEmpty() ? QString() : u"; "_s)
                    + u"the latest verdict came after the page's scripts ran"_s;
        // A request for the link back joins the line ("asked on DATE, no link for N days since").
        SqlConnection connection(TableFile::existingPath(folder_));
        PartnerEvents events(connection);
        // ... and the partner's record over the last 90 days.
        if (const QString record
            = PartnerRecord::of(*history_, events, {name, twin}, Today::now()).line();
            !record.isEmpty())
            line += (line.isEmpty() ? QString() : u"; "_s) + record;
        if (const auto asked = events.lastAsked({name, twin}))
            line += (line.isEmpty() ? QString() : u"; "_s)
                    + PartnerEvents::askedWords(*asked, history_->standing(name, twin),
                                                QDate::currentDate());
        return line;
    } catch (const std::exception&) {
        // A tooltip is no place for the table's errors; the table reports them where it is used.
        history_.reset();
        return {};
    }
}

// The row's place among the rows of the same name, which follow each other in name order.
int RowHistoryTips::twinOf(const QListWidgetItem* row) const
{
    int twin = 0;
    for (int above = list_->row(row) - 1; above >= 0 && list_->item(above)->text() == row->text();
         --above)
        ++twin;
    return twin;
}

QString RowHistoryTips::tipFor(const QListWidgetItem* row)
{
    const QString tip = combined(row->toolTip(), historyLine(row->text(), twinOf(row)));
    const auto* columns = qobject_cast<const ColumnListBox*>(list_);
    if (!columns || !columns->isElided(list_->row(row)))
        return tip;
    if (tip.isEmpty())
        return row->text();
    if (tip.startsWith(u"<html>"_s))
        return u"<html>"_s + row->text().toHtmlEscaped() + u"<br>"_s + tip.mid(6);
    return row->text() + u'\n' + tip;
}

QString RowHistoryTips::plainTipFor(const QListWidgetItem* row)
{
    const QString tip = tipFor(row);
    // The rich-text tip (a quoted page) read as the words it shows.
    if (tip.startsWith(u"<html>"_s))
        return QTextDocumentFragment::fromHtml(tip).toPlainText();
    return tip;
}

bool RowHistoryTips::eventFilter(QObject* watched, QEvent* event)
{
    // Only the viewport's tooltip events are looked at: the list may be half destroyed when
    // other events reach the filter.
    if (event->type() != QEvent::ToolTip || watched != viewport_)
        return QObject::eventFilter(watched, event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const QListWidgetItem* row = list_->itemAt(help->pos());
    const QString text = row ? tipFor(row) : QString();
    if (text.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(help->globalPos(), text, viewport_, list_->visualItemRect(row));
    return true;
}

} // namespace Quorvane
