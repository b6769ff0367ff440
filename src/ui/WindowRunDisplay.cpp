#include "ui/WindowRunDisplay.h"

#include "checker/page/LinkChanges.h"
#include "store/history/TradeBalance.h"
#include "ui/StatusImages.h"
#include "widgets/ColumnListBox.h"
#include "widgets/Dialogs.h"
#include "widgets/HtmlButton.h"
#include "widgets/OBCheckBox.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QWindow>

namespace Quorvane {

using namespace Qt::StringLiterals;

namespace {
// A row's tooltip: why the page could not be checked, the link report's line, how the trade
// stands, and what changed in the link and the trade since the previous check that read the page.
QString rowToolTip(const PartnerVerdict& verdict)
{
    // A links page that is gone is a loss in its own words.
    const QString why = verdict.error.isEmpty() ? verdict.gone : verdict.error;
    if (!verdict.link.made && verdict.balance.isEmpty() && verdict.agreementTerm.isEmpty()
        && verdict.unanswered.isEmpty())
        return why;
    // The line quotes the partner's page: shown as escaped rich text, so no markup of the page
    // ever renders.
    QStringList lines;
    if (!why.isEmpty())
        lines.append(why.toHtmlEscaped());
    if (verdict.link.made)
        lines.append(verdict.link.line().toHtmlEscaped());
    // How the link stands against the one agreed, the agreement's term, a request left
    // unanswered and what a crawler was shown otherwise.
    if (const QStringList differences = verdict.agreement.differences(); !differences.isEmpty())
        lines.append((u"Not as agreed: "_s + differences.join(u"; "_s)).toHtmlEscaped());
    for (const QString& said : {verdict.agreementTerm, verdict.unanswered, verdict.crawler}) {
        if (!said.isEmpty())
            lines.append(said.toHtmlEscaped());
    }
    if (!verdict.balance.isEmpty())
        lines.append(TradeBalance::line(verdict.balance, verdict.balanceSince).toHtmlEscaped());
    QStringList changes = verdict.link.changes;
    if (!verdict.balanceBefore.isEmpty())
        changes.append(TradeBalance::change(verdict.balanceBefore, verdict.balance));
    if (!changes.isEmpty())
        lines.append(LinkChanges::line(changes).toHtmlEscaped());
    return u"<html>"_s + lines.join(u"<br>"_s);
}
} // namespace

WindowRunDisplay::WindowRunDisplay(Controls controls, Window window)
    : controls_(std::move(controls))
    , window_(std::move(window))
{
}

void WindowRunDisplay::lock(bool locked)
{
    for (QWidget* control : std::as_const(controls_.locked))
        control->setEnabled(!locked);
    controls_.abort->setEnabled(locked);
}

// The window's close button shows whether Close is available, as far as the window manager lets
// it: the native window's flags change, the widget's stay, so the window is not made again.
void WindowRunDisplay::offerClose(bool offered)
{
    if (QWindow* native = controls_.window->windowHandle())
        native->setFlag(Qt::WindowCloseButtonHint, offered);
}

bool WindowRunDisplay::postPendingEdit()
{
    const auto answer = Dialogs::ask(
            controls_.window, u"Error"_s,
            u"You are currently in Edit or Append mode.  Click \"OK\" to post and run, "
            u"or \"Cancel\" to cancel the change and run."_s,
            QMessageBox::Ok | QMessageBox::Cancel);
    return answer == QMessageBox::Ok;
}

void WindowRunDisplay::begin(int total)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    runActive_ = true; // also refuses the window's Close command from now on
    offerClose(false);
    controls_.status->setText(u"Running"_s);
    lock(true);
    followingInSteps_ = true;
    window_.followInSteps(true);
    resetRows();
    controls_.progress->setRange(0, total);
    controls_.progress->setValue(0);
    controls_.progress->show();
    listFrozen_ = true;
}

// The reset pass: every row to code 0, and no reason of an earlier run left on it.
void WindowRunDisplay::resetRows()
{
    ColumnListBox* list = controls_.list;
    list->beginUpdate();
    list->resetRows();
    list->endUpdate();
    list->viewport()->update();
}

std::optional<QString> WindowRunDisplay::selectedName() const
{
    return controls_.list->rowText(controls_.list->itemIndex());
}

int WindowRunDisplay::rowOf(const QString& name, int) const
{
    return controls_.list->indexOf(name);
}

bool WindowRunDisplay::crunch() const
{
    return controls_.crunch->isChecked();
}

void WindowRunDisplay::showVerdicts(const QList<PartnerVerdict>& verdicts)
{
    ColumnListBox* list = controls_.list;
    list->beginUpdate();
    for (const PartnerVerdict& verdict : verdicts) {
        window_.handOverStatus(verdict.row, verdict.code);
        list->setMarkIndex(verdict.row, StatusImages::tradeMarkIndex(verdict.balance));
        if (QListWidgetItem* row = list->item(verdict.row))
            row->setToolTip(rowToolTip(verdict));
    }
    list->endUpdate();
    QProgressBar* progress = controls_.progress;
    progress->setValue(qMin(progress->value() + int(verdicts.size()), progress->maximum()));
    // The list's selection and the record editor catch up with the run's position.
    if (followingInSteps_) {
        window_.followInSteps(false);
        window_.followInSteps(true);
    }
}

void WindowRunDisplay::ending(bool selectedOnly)
{
    abortRequested_ = false;
    followingInSteps_ = false;
    window_.followInSteps(false);
    if (!selectedOnly)
        controls_.list->setItemIndex(0);
}

void WindowRunDisplay::defaultsUnreadable(const QString& why)
{
    warnLater(u"%1: the link report of this run has no default link to look for"_s.arg(why));
}

// Said where the user looks, once the window is usable again: the run's lights and dates were
// saved, but (some of) its checks are missing from the history that tooltips and reports read.
void WindowRunDisplay::historyNotKept(const QString& why)
{
    qWarning().noquote() << "The check history was not kept:" << why;
    warnLater(u"The check history of this run was not kept: %1"_s.arg(why.trimmed()));
}

void WindowRunDisplay::warnLater(const QString& message)
{
    QWidget* window = controls_.window;
    QMetaObject::invokeMethod(
            window,
            [window, message] {
                Dialogs::ask(window, u"Quorvane"_s, message, QMessageBox::Ok, QMessageBox::Warning);
            },
            Qt::QueuedConnection);
}

// Said once the window is usable again: the dates of this run were kept from going back.
void WindowRunDisplay::clockEarlier(const QString& why)
{
    warnLater(why);
}

// Collected while the run reads the partners and said once at its end, in one box.
void WindowRunDisplay::minimumIsAddress(const QString& name, const QString& shortCheck)
{
    Q_UNUSED(shortCheck)
    addressMinimums_.append(name);
}

void WindowRunDisplay::unlock()
{
    if (!addressMinimums_.isEmpty()) {
        constexpr qsizetype kNamed = 5;
        QStringList named = addressMinimums_.first(std::min(addressMinimums_.size(), kNamed));
        if (addressMinimums_.size() > kNamed)
            named.append(u"and %1 more"_s.arg(addressMinimums_.size() - kNamed));
        warnLater(u"The minimum text of %1 is an address. With Crunch ticked the page's tags go "
                  u"before the search, and with them the addresses in its links: such a text is "
                  u"found only where the page shows it as text. Untick Crunch to compare the "
                  u"tags too."_s.arg(named.join(u", "_s)));
        addressMinimums_.clear();
    }
    listFrozen_ = false;
    lock(false);
    runActive_ = false;
    offerClose(true);
    controls_.progress->hide();
    controls_.status->setText(u"Done"_s);
    QApplication::restoreOverrideCursor();
}

void WindowRunDisplay::reportError(const QString& message)
{
    Dialogs::showError(message, controls_.window);
}

} // namespace Quorvane
