#include "ui/HeldEdit.h"

#include "store/table/PartnerTable.h"
#include "store/table/TableFile.h"
#include "store/table/TableHeld.h"
#include "widgets/Dialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>

namespace Quorvane {

using namespace Qt::StringLiterals;

HeldEdit::HeldEdit(PartnerTable& table, QLabel& status, std::function<bool()> mayPost,
                   QObject* parent)
    : QObject(parent)
    , table_(table)
    , status_(status)
    , mayPost_(std::move(mayPost))
{
    timer_.setInterval(kRetryEvery);
    connect(&timer_, &QTimer::timeout, this, &HeldEdit::retry);
}

// The status line is narrow: one word there, the whole of it as its tooltip and what a screen
// reader hears.
QString HeldEdit::statusWord()
{
    return u"Table held"_s;
}

QString HeldEdit::explanation(const QString& file)
{
    return u"Another program holds %1: your edit is kept and will be written as soon as that "
           u"program lets the table go"_s.arg(QDir::toNativeSeparators(file));
}

void HeldEdit::held(const QString& message)
{
    Q_UNUSED(message)
    if (!isWaiting()) {
        statusBefore_ = status_.text();
        tipBefore_ = status_.toolTip();
    }
    const QString why = explanation(QFileInfo(TableFile::path(table_.folder())).absoluteFilePath());
    status_.setText(statusWord());
    status_.setToolTip(why);
    status_.setAccessibleDescription(why);
    timer_.start();
}

void HeldEdit::retry()
{
    if (!mayPost_ || mayPost_())
        tryPost();
}

bool HeldEdit::postNow()
{
    return !isWaiting() || tryPost();
}

// True when the edit was written or there is none left to write (the user cancelled it, the
// table closed); false while the table is still held.
bool HeldEdit::tryPost()
{
    if (!table_.isActive() || !table_.isEditing()) {
        stop();
        return true;
    }
    try {
        table_.post();
    } catch (const TableHeld&) {
        return false;
    } catch (const std::exception& error) {
        stop();
        Dialogs::showError(QString::fromUtf8(error.what()));
        return true;
    }
    stop();
    Q_EMIT written();
    return true;
}

void HeldEdit::stop()
{
    if (!isWaiting())
        return;
    timer_.stop();
    // Only what this put there goes back: a run may have said something else meanwhile.
    if (status_.text() == statusWord()) {
        status_.setText(statusBefore_);
        status_.setToolTip(tipBefore_);
        status_.setAccessibleDescription({});
    }
}

} // namespace Quorvane
