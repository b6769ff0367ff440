#pragma once

#include <QObject>
#include <QString>
#include <memory>

class QListWidget;
class QListWidgetItem;
class QWidget;

namespace Quorvane {

class CheckHistory;

// The partner list's tooltips with the check history in them: over a row, the row's own tooltip
// (why its page could not be checked, the link report) gains a line such as "Found on 4 of the
// last 5 checks that could read the page; 1 could not be read; missing since 2026-12-10", read
// from the history when the tooltip is asked for, so a run never pays for it. The same words are
// each row's accessible description.
class RowHistoryTips : public QObject
{
public:
    RowHistoryTips(QListWidget* list, QString folder);
    ~RowHistoryTips() override;

    // The tooltip of a row whose own tooltip is rowTip, with the history line added.
    static QString combined(const QString& rowTip, const QString& historyLine);
    // The history line of the partner name; empty when it was never checked or the history
    // cannot be read.
    QString historyLine(const QString& name, int twin);
    int twinOf(const QListWidgetItem* row) const;
    // Everything the row's tooltip says: its whole name when the list draws it cut, its own
    // tooltip and its history line. Empty when there is nothing to say.
    QString tipFor(const QListWidgetItem* row);
    // The same as plain text, lines apart.
    QString plainTipFor(const QListWidgetItem* row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QListWidget* list_;
    QWidget* viewport_; // the list's viewport, which the tooltip events go to
    QString folder_;
    std::unique_ptr<CheckHistory> history_;
};

} // namespace Quorvane
