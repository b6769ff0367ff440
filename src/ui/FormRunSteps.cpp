#include "ui/FormRunSteps.h"

#include "checker/PartnerRecord.h"
#include "store/PartnerTable.h"
#include "text/QvError.h"
#include "ui/QuorvaneUnit.h"
#include "widgets/ColumnListBox.h"
#include "widgets/Dialogs.h"
#include "widgets/HtmlButton.h"
#include "widgets/OBCheckBox.h"
#include "widgets/RecordNavigator.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScopeGuard>
#include <optional>

using namespace Qt::StringLiterals;

FormRunSteps::FormRunSteps(TQuorvaneForm* form)
    : form_(form)
{
}

template <typename Step>
auto FormRunSteps::synchronized(Step&& step) -> decltype(step())
{
    using Result = decltype(step());
    if (!form_)
        throw QvError(u"The main window has gone"_s);
    if (QThread::currentThread() == form_->thread())
        return step();
    std::exception_ptr error;
    std::conditional_t<std::is_void_v<Result>, int, std::optional<Result>> result{};
    QMetaObject::invokeMethod(
        form_.data(),
        [&] {
            try {
                if constexpr (std::is_void_v<Result>)
                    step();
                else
                    result = step();
            } catch (...) {
                error = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (error)
        std::rethrow_exception(error);
    if constexpr (!std::is_void_v<Result>)
        return std::move(*result);
}

void FormRunSteps::begin(bool selectedOnly)
{
    synchronized([&] {
        settlePendingEdit();
        QApplication::setOverrideCursor(Qt::WaitCursor);
        TQuorvaneForm& form = *form_;
        form.runActive = true; // also refuses the window's Close command from now on
        form.Label14->setText(u"Running"_s);
        lockWindow(true);
        form.followRunInSteps(true);
        // The reset pass: every row to code 0, and no reason of an earlier run left on it.
        form.ColumnListBox1->beginUpdate();
        form.ColumnListBox1->resetRows();
        form.ColumnListBox1->endUpdate();
        form.ColumnListBox1->viewport()->update();
        form.ProgressBar1->setRange(0, selectedOnly ? 1 : form.PelloraTable_->recordCount());
        form.ProgressBar1->setValue(0);
        form.ProgressBar1->show();
        form.listFrozen = true;
        if (!selectedOnly)
            form.PelloraTable_->first();
    });
}

void FormRunSteps::settlePendingEdit()
{
    PartnerTable* table = form_->PelloraTable_;
    if (!table->isEditing())
        return;
    const auto answer = Dialogs::ask(form_, u"Error"_s,
                                     u"You are currently in Edit or Append mode.  Click \"OK\" to post and run, "
                                     u"or \"Cancel\" to cancel the change and run."_s,
                                     QMessageBox::Ok | QMessageBox::Cancel);
    if (answer == QMessageBox::Ok)
        table->post();
    else
        table->cancel();
}

void FormRunSteps::lockWindow(bool locked)
{
    TQuorvaneForm& form = *form_;
    for (QWidget* control : std::initializer_list<QWidget*>{
             form.ColumnListBox1, form.HTMLButton18, form.HTMLButton2, form.OBCheckBox1, form.HTMLButton1,
             form.HTMLButton3, form.DBCtrlGrid1, form.DBAdvNavigator1})
        control->setEnabled(!locked);
    form.HTMLButton4->setEnabled(locked);
}

std::optional<PartnerToCheck> FormRunSteps::nextPartner(bool selectedOnly, bool first)
{
    return synchronized([&]() -> std::optional<PartnerToCheck> {
        TQuorvaneForm& form = *form_;
        PartnerTable& table = *form.PelloraTable_;
        if (!first)
            table.next();
        if (table.eof())
            return std::nullopt;
        form.DBAdvNavigator1->setEnabled(false);
        if (form.abortRequested)
            return std::nullopt;
        if (selectedOnly)
            table.findKey(form.ColumnListBox1->rowText(form.ColumnListBox1->itemIndex()));
        PartnerToCheck partner =
            PartnerRecord::read(table, [&](const QString& name) { return form.ColumnListBox1->indexOf(name); });
        // Reading may find that another program removed the last record meanwhile.
        if (table.eof())
            return std::nullopt;
        partner.crunch = form.OBCheckBox1->isChecked();
        return partner;
    });
}

QStringList FormRunSteps::upcomingUrls(int skip, int count)
{
    return synchronized([&] { return form_->PelloraTable_->textsAhead(u"URL"_s, skip, count); });
}

void FormRunSteps::settle(QList<PartnerVerdict>& verdicts)
{
    synchronized([&] {
        const QString failure = PartnerRecord::stampFound(*form_->PelloraTable_, verdicts);
        TQuorvaneForm& form = *form_;
        form.ColumnListBox1->beginUpdate();
        const auto endUpdate = qScopeGuard([&] { form.ColumnListBox1->endUpdate(); });
        for (const PartnerVerdict& verdict : verdicts) {
            form.handOverStatus(verdict.row, verdict.code);
            if (QListWidgetItem* row = form.ColumnListBox1->item(verdict.row))
                row->setToolTip(verdict.error);
        }
        form.ProgressBar1->setValue(qMin(form.ProgressBar1->value() + int(verdicts.size()), form.ProgressBar1->maximum()));
        form.showRunPosition();
        if (!failure.isEmpty())
            throw QvError(failure);
    });
}

void FormRunSteps::end(bool selectedOnly)
{
    synchronized([&] {
        TQuorvaneForm& form = *form_;
        form.abortRequested = false;
        // The window is unlocked whatever else fails below.
        const auto unlock = qScopeGuard([&] {
            form.listFrozen = false;
            lockWindow(false);
            form.runActive = false;
            form.ProgressBar1->hide();
            form.Label14->setText(u"Done"_s);
            QApplication::restoreOverrideCursor();
        });
        form.followRunInSteps(false);
        if (!selectedOnly) {
            form.ColumnListBox1->setItemIndex(0);
            form.PelloraTable_->first();
        }
    });
}

bool FormRunSteps::stopRequested() const
{
    // The form outlives its run: it cannot close before the run's thread has ended.
    return form_ && form_->stopRun_.load();
}

void FormRunSteps::reportError(const QString& message)
{
    synchronized([&] { Dialogs::showError(message, form_); });
}
