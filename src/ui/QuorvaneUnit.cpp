#include "ui/QuorvaneUnit.h"

// uic names setupUi's parameter after the window's object, as the global QuorvaneForm is named.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
#include "ui_QuorvaneUnit.h"
#pragma GCC diagnostic pop

#include "checker/fetch/PartnerAddress.h"
#include "checker/run/SynchronizedRunSteps.h"
#include "checker/run/TableRun.h"
#include "store/settings/Settings.h"
#include "store/table/DataVersionPoll.h"
#include "store/table/FieldNames.h"
#include "store/table/PartnerRules.h"
#include "store/table/PartnerTable.h"
#include "store/table/SqlConnection.h"
#include "store/table/TableChangeWatch.h"
#include "store/table/TableFile.h"
#include "store/table/TableLocation.h"
#include "ui/FormDescription.h"
#include "ui/HeldEdit.h"
#include "ui/HelpWindow.h"
#include "ui/LinkDefUnit.h"
#include "ui/PartnerRowActions.h"
#include "ui/PartnerRowLights.h"
#include "ui/RecordScrolling.h"
#include "ui/RowHistoryTips.h"
#include "ui/SettingsDialog.h"
#include "ui/StatusImages.h"
#include "ui/TableOpening.h"
#include "ui/WindowRunDisplay.h"
#include "ui/WindowRunThread.h"
#include "widgets/ColumnListBox.h"
#include "widgets/DBEdit.h"
#include "widgets/Dialogs.h"
#include "widgets/FormControls.h"
#include "widgets/FormLook.h"
#include "widgets/HtmlButton.h"
#include "widgets/PictureContainer.h"
#include "widgets/RecordNavigator.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>

namespace Quorvane {

using namespace Qt::StringLiterals;

namespace {
// The main window is a plain widget, which Qt would hand a screen reader as a filler: it is a
// window (a frame to AT-SPI), so that its title is said as the focus comes to it.
QAccessibleInterface* windowAccessible(const QString& className, QObject* object)
{
    if (className == QLatin1StringView(TQuorvaneForm::staticMetaObject.className())
        && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    return nullptr;
}

} // namespace

TQuorvaneForm* QuorvaneForm = nullptr;

TQuorvaneForm::TQuorvaneForm(QWidget* parent)
    : QWidget(parent,
              Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                      | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint
                      | Qt::MSWindowsFixedSizeDialogHint)
    , ui(std::make_unique<Ui::TQuorvaneForm>())
{
    QuorvaneForm = this;
    static const bool accessibleAsWindow = [] {
        QAccessible::installFactory(&windowAccessible);
        return true;
    }();
    Q_UNUSED(accessibleAsWindow)
    // The look comes first: the controls are made, and their captions sized, with its face. Its
    // panel colour is the window's background (the form description fills it).
    FormLook::keep(this);

    PelloraTable = new PartnerTable(u"."_s, this);
    PictureContainer1 = new PictureContainer(this);
    PictureContainer1->add(u"QMark"_s, StatusImages::picture(u"QMark"_s));
    PictureContainer1->add(u"Abort"_s, StatusImages::picture(u"Abort"_s));
    for (const StatusInfo& status : Status::kTable)
        ImageList1.append(StatusImages::statusImage(status.code));

    ui->setupUi(this);
    setWindowIcon(StatusImages::programIcon());
    setFixedSize(size());
    makeRunDisplay(); // first, as the run state is asked about from here on
    completeLeftHalf();
    completeRecordEditor();
    connectTable();
    new RowHistoryTips(ui->ColumnListBox1, PelloraTable->folder());
    rowActions = new PartnerRowActions(this, ui->ColumnListBox1, PelloraTable, ui->ProgressBar1,
                                       [this](bool locked) { lockForSearch(locked); });

    // Refresh reads the table again; the list follows what another program changed.
    connect(ui->DBAdvNavigator1->button(RecordNavigator::Refresh), &QToolButton::clicked, this,
            [this] { runGuarded([this] { followTableFile(); }, this); });

    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(help, &QShortcut::activated, this,
            [this] { HelpWindow::showContext(HelpContextWindow, this); });
    // The client settings have no control of their own, so the described layout stays as it is.
    for (const QKeySequence& key :
         {QKeySequence(Qt::CTRL | Qt::Key_Comma), QKeySequence(Qt::Key_F2)})
        connect(new QShortcut(key, this), &QShortcut::activated, this,
                [this] { runGuarded([this] { showSettings(); }, this); });

    runThread = new WindowRunThread(this);
    connect(runThread, &WindowRunThread::ended, this, [this] { runThreadEnded(); });

    // Others' changes are shown as they happen; a post that would write over one asks first.
    changeWatch = new TableChangeWatch(this);
    changePoll = new DataVersionPoll(*PelloraTable, *changeWatch, this);
    connect(changeWatch, &TableChangeWatch::tableChanged, this, [this] { followOthersChanges(); });
    followAgain = new QTimer(this);
    followAgain->setSingleShot(true);
    followAgain->setInterval(DataVersionPoll::kInterval);
    connect(followAgain, &QTimer::timeout, this, [this] { followPendingChange(); });
    PelloraTable->setConflictResolver(
            [this](EditConflict::Kind kind) { return askAboutConflict(kind); });
    qApp->installEventFilter(this);
    keepHeldEdits();

    windowActivated = false;
}

// A post that another program's hold on the table refuses waits only briefly on this thread:
// the edit is kept and written from the event loop once the hold ends.
void TQuorvaneForm::keepHeldEdits()
{
    PelloraTable->setWriteWait(HeldEdit::kWriteWait);
    heldEdit = new HeldEdit(
            *PelloraTable, *ui->Label14,
            [this] {
                return !QApplication::activeModalWidget() && !isRunActive() && !isRunPending();
            },
            this);
    Dialogs::setHeldTableHandler([this](const QString& message) {
        heldEdit->held(message);
        // A move that had to post first went nowhere: the list shows the held record again.
        PelloraTableAfterScroll();
    });
}

// Whether the window may close with an edit another program's hold keeps unwritten: it is
// tried once more, and then the user decides; a program told to end drops it, as it drops any
// unposted edit.
bool TQuorvaneForm::heldEditMayGo()
{
    if (heldEdit->postNow() || quitRequested)
        return true;
    const QString file = QFileInfo(TableFile::path(PelloraTable->folder())).absoluteFilePath();
    return Dialogs::ask(this, u"Quorvane"_s,
                        HeldEdit::explanation(file) + u".\n\nClose the window and lose the edit?"_s,
                        QMessageBox::Yes | QMessageBox::No, QMessageBox::Warning)
            == QMessageBox::Yes;
}

TQuorvaneForm::~TQuorvaneForm()
{
    qApp->removeEventFilter(this);
    Dialogs::setHeldTableHandler({});
    // The controls go after this object; the table must no longer call back into it.
    PelloraTable->blockSignals(true);
    disconnect(PelloraTable, nullptr, this, nullptr);
    PelloraTable->close();
    if (QuorvaneForm == this)
        QuorvaneForm = nullptr;
}

namespace {
// The colour of a picture drawn in one colour: its first opaque pixel's.
QColor inkOf(const QPixmap& picture)
{
    const QImage image = picture.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) == 255)
                return QColor(image.pixel(x, y));
    return {};
}
} // namespace

// The list's pictures, the button column's pictures, and the clicks: what the form description
// of the left half cannot hold.
void TQuorvaneForm::completeLeftHalf()
{
    ui->ColumnListBox1->setImages(ImageList1);
    ui->ColumnListBox1->setImageTexts(StatusImages::statusTexts());
    // The words Bad URL are a picture in one colour, which a selected row must still let read.
    ui->ColumnListBox1->setImageInk(Status::toInt(StatusCode::BadUrl),
                                    inkOf(ImageList1.at(Status::toInt(StatusCode::BadUrl))));
    ui->ColumnListBox1->setMarks(StatusImages::tradeMarks(), StatusImages::tradeMarkTexts());
    connect(ui->ColumnListBox1, &ColumnListBox::listClicked, this,
            [this] { runGuarded([this] { ColumnListBox1Click(); }, this); });

    FormDescription::givePictures(ui->Shader1, PictureContainer1);
    FormDescription::fitCaptions({ui->Label13});
    // The status label keeps its described width, the button column's, to centre its word in.
    ui->Label14->setAttribute(Qt::WA_TranslucentBackground);
    ui->ProgressBar1->hide(); // shown during a run

    onClick(ui->HTMLButton18, &TQuorvaneForm::HTMLButton18Click);
    onClick(ui->HTMLButton2, &TQuorvaneForm::HTMLButton2Click);
    onClick(ui->HTMLButton1, &TQuorvaneForm::HTMLButton1Click);
    onClick(ui->HTMLButton4, &TQuorvaneForm::HTMLButton4Click);
    onClick(ui->HTMLButton7, &TQuorvaneForm::HTMLButton7Click);
    onClick(ui->HTMLButton3, &TQuorvaneForm::HTMLButton3Click);
}

// The record editor's bindings to the table's fields, and what its scroll bar and required
// fields do.
void TQuorvaneForm::completeRecordEditor()
{
    FormDescription::fitCaptions({ui->Label10, ui->Label12, ui->Label11, ui->Label1, ui->Label2,
                                  ui->Label15, ui->Label8, ui->Label3, ui->Label4, ui->Label5,
                                  ui->Label6, ui->Label7, ui->Label9});
    recordScrolling = new RecordScrolling(ui->DBCtrlGrid1ScrollBar, PelloraTable);

    PartnerTable* table = PelloraTable;
    ui->DBText1->bind(table, FieldName::Added);
    ui->DBText2->bind(table, FieldName::LastFound);
    ui->DBEdit1->bind(table, FieldName::Name);
    ui->DBEdit2->bind(table, FieldName::URL);
    ui->DBEdit7->bind(table, FieldName::ShortCheck);
    ui->DBEdit3->bind(table, FieldName::ContactName);
    ui->DBEdit4->bind(table, FieldName::ContactCompany);
    ui->DBEdit5->bind(table, FieldName::Contactemail);
    ui->DBEdit6->bind(table, FieldName::ContactPhone);
    ui->DBMemo1->bind(table, FieldName::LongCheck);

    for (DBEdit* required : {ui->DBEdit1, ui->DBEdit2, ui->DBEdit7})
        connect(required, &QLineEdit::textChanged, this, [this] { CheckRequired(); });

    ui->DBAdvNavigator1->setTable(table);
    // Tab goes on from the preferred code to the navigator's buttons.
    QWidget* previous = ui->DBMemo1;
    for (int i = 0; i < RecordNavigator::ButtonCount; ++i) {
        QWidget* button = ui->DBAdvNavigator1->button(RecordNavigator::Button(i));
        setTabOrder(previous, button);
        previous = button;
    }
}

void TQuorvaneForm::makeRunDisplay()
{
    WindowRunDisplay::Controls controls{this,
                                        ui->ColumnListBox1,
                                        ui->ProgressBar1,
                                        ui->Label14,
                                        ui->OBCheckBox1,
                                        ui->HTMLButton4,
                                        {ui->ColumnListBox1, ui->HTMLButton18, ui->HTMLButton2,
                                         ui->OBCheckBox1, ui->HTMLButton1, ui->HTMLButton3,
                                         ui->DBCtrlGrid1, ui->DBAdvNavigator1}};
    runDisplay = std::make_unique<WindowRunDisplay>(
            std::move(controls),
            WindowRunDisplay::Window{
                    [this](int row, StatusCode code) { handOverStatus(row, code); },
                    [this](bool inSteps) { followRunInSteps(inSteps); }});
}

void TQuorvaneForm::onClick(HtmlButton* button, void (TQuorvaneForm::*handler)())
{
    connect(button, &HtmlButton::clicked, this,
            [this, handler] { runGuarded([&] { (this->*handler)(); }, this); });
}

void TQuorvaneForm::connectTable()
{
    // Slots of the table's signals must not raise: an error is shown here.
    const auto handle = [this](auto signal, void (TQuorvaneForm::*handler)()) {
        connect(PelloraTable, signal, this,
                [this, handler] { runGuarded([&] { (this->*handler)(); }, this); });
    };
    handle(&PartnerTable::beforePost, &TQuorvaneForm::PelloraTableBeforePost);
    handle(&PartnerTable::afterPost, &TQuorvaneForm::PelloraTableAfterPost);
    handle(&PartnerTable::afterDelete, &TQuorvaneForm::PelloraTableAfterDelete);
    handle(&PartnerTable::afterScroll, &TQuorvaneForm::PelloraTableAfterScroll);
    recordScrolling->followTable();
}

// ---- window events ----

void TQuorvaneForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (shown)
        return;
    shown = true;
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    runGuarded([this] { FormShow(); }, this);
}

void TQuorvaneForm::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
    QWidget::changeEvent(event);
}

void TQuorvaneForm::closeEvent(QCloseEvent* event)
{
    // While a run uses the table the window cannot be closed.
    if (isRunActive() || isRunPending()) {
        event->ignore();
        return;
    }
    if (!heldEditMayGo()) {
        event->ignore();
        return;
    }
    runGuarded([this] { FormClose(); }, this);
    event->accept();
}

bool TQuorvaneForm::eventFilter(QObject* watched, QEvent* event)
{
    // Key preview: the window sees Esc before whichever of its controls has the focus.
    if (FormControls::isEscapeIn(this, watched, event))
        return FormKeyPress(Qt::Key_Escape);
    if (tableTakenBeforeUserAction(watched, event))
        return true;
    if (navigatorKeyIn(watched, event))
        return true;
    return QWidget::eventFilter(watched, event);
}

bool TQuorvaneForm::tableTakenBeforeUserAction(QObject* watched, QEvent* event)
{
    // A press or a key in the window may post, insert or delete: a table file another program
    // replaced or moved meanwhile is noticed first, and the press goes nowhere. A run has the
    // table until it ends, and is not disturbed.
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::KeyPress)
        return false;
    const auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != this || !PelloraTable->isActive() || isRunPending()
        || isRunActive() || !tableFileWatch.replacedOrMoved())
        return false;
    runGuarded([this] { closeReplacedTable(); }, this);
    return true;
}

bool TQuorvaneForm::navigatorKeyIn(QObject* watched, QEvent* event)
{
    // The navigator's keys work wherever the focus is in the window, also in an edit box that
    // would take Ctrl+Delete for itself.
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* widget = qobject_cast<QWidget*>(watched);
    return widget && widget->window() == this
            && ui->DBAdvNavigator1->pressKey(static_cast<QKeyEvent*>(event));
}

void TQuorvaneForm::FormShow()
{
    OpenPartnerTable();
    FillPartnerList();
}

void TQuorvaneForm::FormActivate()
{
    windowActivated = true;
    // An error box takes the activation away and gives it back when it closes: the same error
    // is shown once, not again at every activation.
    try {
        followTableFile();
        lastFollowError.clear();
    } catch (const std::exception& error) {
        const QString message = TableFile::withDamageAdvice(PelloraTable->folder(),
                                                            QString::fromUtf8(error.what()));
        if (message == lastFollowError)
            return;
        lastFollowError = message;
        Dialogs::showError(message, this);
    }
}

void TQuorvaneForm::FormClose()
{
    // A pending edit or insert is dropped, not posted.
    PelloraTable->close();
}

bool TQuorvaneForm::FormKeyPress(int key)
{
    if (key != Qt::Key_Escape)
        return false;
    if (!isRunActive())
        close();
    return true;
}

// ---- partner table and list ----

void TQuorvaneForm::OpenPartnerTable()
{
    PelloraTable->close();
    tableFileWatch.forget();
    enableTableControls(false);
    // The table may live in a PostgreSQL database that QUORVANE_DATABASE or quorvane.ini names.
    TableLocation::choose(PelloraTable->folder(), {},
                          Settings::databaseAddress(PelloraTable->folder()));
    const QString file = TableFile::path(PelloraTable->folder());
    QString damage;
    tableReadOnly = TableOpening::open(*PelloraTable, file, damage);
    // A file is watched for being replaced; a database is no file.
    if (!TableFile::inDatabase(PelloraTable->folder()))
        tableFileWatch.remember(file);
    enableTableControls(true);
    // Others' changes: the file's data version, and a database server's notifications where
    // the table lives on one.
    changePoll->start();
    if (PelloraTable->isActive())
        changeWatch->listenTo(PelloraTable->connection().database().driver());
    if (!damage.isEmpty())
        Dialogs::ask(this, u"Quorvane"_s, damage, QMessageBox::Ok, QMessageBox::Warning);
    if (tableReadOnly)
        Dialogs::ask(this, u"Quorvane"_s, TableOpening::readOnlyNotice(file), QMessageBox::Ok,
                     QMessageBox::Warning);
}

void TQuorvaneForm::enableTableControls(bool enabled)
{
    // The editor's boxes stay as they are: without a table they take the focus and refuse typing.
    for (QWidget* control :
         std::initializer_list<QWidget*>{ui->ColumnListBox1, ui->HTMLButton18, ui->HTMLButton3})
        control->setEnabled(enabled);
    // Chk Selected waits for a click on a partner, the navigator for the required fields.
    if (enabled) {
        CheckRequired();
        return;
    }
    ui->HTMLButton2->setEnabled(false);
    ui->DBAdvNavigator1->setEnabled(false);
}

bool TQuorvaneForm::followTableFile()
{
    if (!PelloraTable->isActive())
        return false;
    if (tableFileWatch.replacedOrMoved()) {
        closeReplacedTable();
        return false;
    }
    // A run shows its rows itself, and an edit under way keeps its record until it is posted.
    if (isRunPending() || isRunActive() || isListFrozen() || PelloraTable->isEditing())
        return true;
    // Read again as Refresh does: the current record is kept by its row id, so a partner another
    // program renamed stays current under its new name.
    PelloraTable->refresh();
    const QStringList names = PelloraTable->names();
    if (names != listedNames())
        refillPartnerList(names);
    return true;
}

QStringList TQuorvaneForm::listedNames() const
{
    QStringList names;
    names.reserve(ui->ColumnListBox1->count());
    for (int row = 0; row < ui->ColumnListBox1->count(); ++row)
        names.append(ui->ColumnListBox1->rowText(row));
    return names;
}

void TQuorvaneForm::refillPartnerList(const QStringList& names)
{
    ColumnListBox* list = ui->ColumnListBox1;
    // The row at the top stays at the top, found again as the lights are: by its name and its
    // place among twins.
    const int top = list->count() > 0 ? list->row(list->itemAt(QPoint(1, 1))) : -1;
    const QString topName = top >= 0 ? list->rowText(top) : QString();
    int topTwin = 0;
    for (int row = 0; row < top; ++row)
        topTwin += list->rowText(row) == topName ? 1 : 0;

    // A row's light and reason go with its partner, found by its name and place among twins;
    // only the rows that differ change.
    PartnerRowLights::follow(*list, names);
    selectCurrentRow();
    if (top >= 0) {
        int newTop = -1;
        for (int row = 0, twin = 0; row < names.size(); ++row)
            if (names.at(row) == topName && twin++ == topTwin) {
                newTop = row;
                break;
            }
        if (newTop >= 0)
            list->scrollToItem(list->item(newTop), QAbstractItemView::PositionAtTop);
        else
            list->verticalScrollBar()->setValue(qMin(top, list->verticalScrollBar()->maximum()));
    }
    if (footerShowsPartner && PelloraTable->recordNumber() >= 0)
        showFooterFor();
}

void TQuorvaneForm::selectCurrentRow()
{
    const int current = PelloraTable->recordNumber();
    const int count = ui->ColumnListBox1->count();
    ui->ColumnListBox1->setItemIndex(current >= 0 && current < count ? current : -1);
}

void TQuorvaneForm::followOthersChanges()
{
    if (!PelloraTable->isActive())
        return;
    // A run shows its rows itself, and has the table until it ends; a site search has the
    // window locked. Both follow when they end.
    if (isRunPending() || isRunActive() || isListFrozen() || searchRunning) {
        othersChangePending = true;
        return;
    }
    // A question open meanwhile (a post's, a delete's) belongs to an operation under way on the
    // table, which must find the table as it left it: the change is followed once it is answered.
    if (QApplication::activeModalWidget() || askingAboutConflict) {
        othersChangePending = true;
        followAgain->start();
        return;
    }
    othersChangePending = false;
    // A table that cannot be read says so once, not at every change.
    try {
        PelloraTable->followOutsideChanges();
        const QStringList names = PelloraTable->names();
        if (names != listedNames()) {
            refillPartnerList(names);
        } else {
            const int top = ui->ColumnListBox1->verticalScrollBar()->value();
            selectCurrentRow();
            ui->ColumnListBox1->verticalScrollBar()->setValue(top);
            if (footerShowsPartner && PelloraTable->recordNumber() >= 0)
                showFooterFor();
        }
        lastOthersError.clear();
    } catch (const std::exception& error) {
        const QString message = TableFile::withDamageAdvice(PelloraTable->folder(),
                                                            QString::fromUtf8(error.what()));
        if (message == lastOthersError)
            return;
        lastOthersError = message;
        Dialogs::showError(message, this);
    }
}

void TQuorvaneForm::followPendingChange()
{
    if (othersChangePending)
        runGuarded([this] { followOthersChanges(); }, this);
}

EditConflict::Answer TQuorvaneForm::askAboutConflict(EditConflict::Kind kind)
{
    const QScopedValueRollback asking(askingAboutConflict, true);
    // Closing the box, or Cancel, keeps the edit in the editor, unsaved.
    if (kind == EditConflict::Kind::Changed) {
        switch (Dialogs::ask(
                this, u"Quorvane"_s, u"changed by another user meanwhile: reload or keep yours?"_s,
                QMessageBox::Reset | QMessageBox::Save | QMessageBox::Cancel, QMessageBox::Question,
                {{QMessageBox::Reset, u"Reload"_s}, {QMessageBox::Save, u"Keep yours"_s}})) {
        case QMessageBox::Reset:
            return EditConflict::Answer::Reload;
        case QMessageBox::Save:
            return EditConflict::Answer::KeepMine;
        default:
            return EditConflict::Answer::KeepEditing;
        }
    }
    switch (Dialogs::ask(
            this, u"Quorvane"_s,
            u"deleted by another user meanwhile: keep yours as a new record or drop "
            u"it?"_s,
            QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Question,
            {{QMessageBox::Save, u"Keep as new"_s}, {QMessageBox::Discard, u"Drop"_s}})) {
    case QMessageBox::Save:
        return EditConflict::Answer::KeepAsNew;
    case QMessageBox::Discard:
        return EditConflict::Answer::Drop;
    default:
        return EditConflict::Answer::KeepEditing;
    }
}

void TQuorvaneForm::closeReplacedTable()
{
    // The connection still reaches the old file, where every change would land unseen.
    PelloraTable->close();
    tableFileWatch.forget();
    enableTableControls(false);
    Dialogs::showError(
            u"%1 was replaced or moved by another program; restart to open the new one"_s.arg(
                    TableFile::fileName()),
            this);
}

void TQuorvaneForm::FillPartnerList()
{
    // One row per record in name order, every row at image 0. The names come from the table's
    // order in one go rather than by walking the table through every record: the walk would end
    // where this ends (the first row selected, the table on its first record), with the record
    // editor and the selection drawn for nobody on the way.
    ui->ColumnListBox1->beginUpdate();
    const auto endUpdate = qScopeGuard([this] { ui->ColumnListBox1->endUpdate(); });
    ui->ColumnListBox1->setRows(PelloraTable->names());
    ui->ColumnListBox1->setItemIndex(ui->ColumnListBox1->count() > 0 ? 0 : -1);
    PelloraTable->first();
}

void TQuorvaneForm::ShowStatus()
{
    ui->ColumnListBox1->beginUpdate();
    ui->ColumnListBox1->setImageIndex(statusRow, Status::toInt(statusCode));
    ui->ColumnListBox1->endUpdate();
}

void TQuorvaneForm::requestQuit()
{
    quitRequested = true;
    // A question or dialog open at this moment is answered as its Escape would answer it: the
    // edit the run asked about stays unposted, as when the window is closed. The rest waits
    // until the dialog's own event loop has returned.
    bool answered = false;
    while (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        dialog->reject();
        answered = true;
        if (QApplication::activeModalWidget() == dialog)
            break;
    }
    if (answered) {
        QTimer::singleShot(0, this, [this] { requestQuit(); });
        return;
    }
    if (!isRunPending()) {
        close();
        return;
    }
    runDisplay->requestAbort();
    runThread->interrupt();
}

// A site search locks the window as a run does, and says so where the run says it is running;
// the focus waits on Abort meanwhile, and comes back to the list after.
void TQuorvaneForm::lockForSearch(bool locked)
{
    searchRunning = locked;
    runDisplay->lock(locked);
    if (!locked)
        QTimer::singleShot(0, this, [this] { followPendingChange(); });
    if (locked) {
        statusBeforeSearch = ui->Label14->text();
        ui->Label14->setText(u"Searching"_s);
        ui->HTMLButton4->setFocus();
        return;
    }
    ui->Label14->setText(statusBeforeSearch);
    ui->ColumnListBox1->setFocus();
}

void TQuorvaneForm::handOverStatus(int row, StatusCode code)
{
    statusRow = row;
    statusCode = code;
    ShowStatus();
}

void TQuorvaneForm::ColumnListBox1Click()
{
    ui->HTMLButton2->setEnabled(true);
    const QString name = ui->ColumnListBox1->rowText(ui->ColumnListBox1->itemIndex());
    try {
        PelloraTable->findKey(name);
    } catch (const EditKept&) {
        // The edit stays, and so does its record: the list shows that one selected again.
        selectCurrentRow();
        throw;
    }
    showFooterFor();
}

void TQuorvaneForm::showFooterFor()
{
    // Field text is escaped, so a partner's name or address cannot add markup or links.
    const QString address
            = QString::fromUtf8(partnerAddress(PelloraTable->fieldByName(FieldName::URL).text()));
    const QString name = PelloraTable->fieldByName(FieldName::Name).text();
    // One line: a name too long for the footer ends in "…" rather than wrapping onto a second
    // line that the footer cuts; the whole name is its tooltip and what a screen reader says.
    const QString footerText
            = QFontMetrics(ui->HTMLabel2->font())
                      .elidedText(name, Qt::ElideRight, ui->HTMLabel2->width() - 2);
    ui->HTMLabel2->setText(u"<center><a href=\""_s + address.toHtmlEscaped() + u"\">"_s
                           + footerText.toHtmlEscaped() + u"</a></center>"_s);
    ui->HTMLabel2->setAccessibleName(name.simplified());
    ui->HTMLabel2->setToolTip(footerText == name ? QString() : name);
    footerShowsPartner = true;
}

void TQuorvaneForm::PelloraTableAfterScroll()
{
    if (!windowActivated)
        return;
    if (followInSteps) {
        selectionPending = true;
        return;
    }
    ui->ColumnListBox1->setItemIndex(
            ui->ColumnListBox1->indexOf(PelloraTable->fieldByName(FieldName::Name).text()));
    // Once it shows a partner, the footer's link belongs to the selected one.
    if (footerShowsPartner && ui->ColumnListBox1->itemIndex() >= 0)
        showFooterFor();
}

void TQuorvaneForm::followRunInSteps(bool inSteps)
{
    if (inSteps == followInSteps)
        return;
    followInSteps = inSteps;
    if (inSteps) {
        PelloraTable->disableControls();
        return;
    }
    PelloraTable->enableControls();
    if (selectionPending) {
        selectionPending = false;
        PelloraTableAfterScroll();
    }
}

void TQuorvaneForm::PelloraTableAfterPost()
{
    if (isListFrozen())
        return;
    const QString posted = ui->DBEdit1->text();
    FillPartnerList();
    PelloraTable->findKey(posted);
}

void TQuorvaneForm::PelloraTableAfterDelete()
{
    if (isListFrozen())
        return;
    FillPartnerList();
}

void TQuorvaneForm::PelloraTableBeforePost()
{
    if (isRunActive())
        return;
    PartnerRules::beforeUserPost(*PelloraTable);
}

void TQuorvaneForm::CheckRequired()
{
    // A run moves the table, and the editor's boxes with it; the navigator stays off meanwhile.
    if (isRunActive())
        return;
    const bool filled = PelloraTable->isActive() && !ui->DBEdit1->text().isEmpty()
            && !ui->DBEdit2->text().isEmpty() && !ui->DBEdit7->text().isEmpty();
    ui->DBAdvNavigator1->setEnabled(filled);
}

// ---- buttons ----

void TQuorvaneForm::HTMLButton18Click()
{
    startRun(false);
}

void TQuorvaneForm::HTMLButton2Click()
{
    startRun(true);
}

void TQuorvaneForm::startRun(bool selectedOnly)
{
    // Both start buttons go grey at once, so a second click before the run has locked the
    // window cannot start a second run.
    if (isRunPending())
        return;
    // The list shows every partner the run is to check, also those another program added.
    if (!followTableFile())
        return;
    // Read as the run starts: a file that cannot be used stops it with the error box.
    FetchLimits limits;
    limits.client = Settings::load(PelloraTable->folder());
    limits.myPages = Settings::loadMyPages(PelloraTable->folder());
    ui->HTMLButton18->setEnabled(false);
    ui->HTMLButton2->setEnabled(false);
    // Check All enables Abort at once; Chk Selected leaves that to the run.
    if (!selectedOnly)
        ui->HTMLButton4->setEnabled(true);
    auto steps = std::make_unique<SynchronizedRunSteps>(
            this,
            std::make_unique<TableRun>(*PelloraTable, *runDisplay,
                                       TableRunOptions{{}, !tableReadOnly, !tableReadOnly}));
    runThread->start(selectedOnly, std::move(steps), limits);
}

void TQuorvaneForm::runThreadEnded()
{
    if (!quitRequested)
        followPendingChange();
    if (quitRequested)
        close();
}

void TQuorvaneForm::HTMLButton4Click()
{
    runDisplay->requestAbort();
    rowActions->abort(); // a search of a partner's site, when one runs instead
}

void TQuorvaneForm::HTMLButton1Click()
{
    TLinkDefForm dialog(this);
    dialog.exec();
}

void TQuorvaneForm::showSettings()
{
    if (auto* open = findChild<SettingsDialog*>(); open && open->isVisible()) {
        open->raise();
        return;
    }
    auto* dialog = new SettingsDialog(PelloraTable->folder(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

void TQuorvaneForm::HTMLButton3Click()
{
    // The editor of a table that cannot be written takes no change, nor the defaults.
    if (tableReadOnly) {
        Dialogs::ask(this, u"Quorvane"_s,
                     TableOpening::readOnlyNotice(TableFile::path(PelloraTable->folder())),
                     QMessageBox::Ok, QMessageBox::Warning);
        return;
    }
    PartnerRules::useDefault(*PelloraTable, PelloraTable->folder());
}

void TQuorvaneForm::HTMLButton7Click()
{
    HelpWindow::showContext(HelpContextButtons, this);
}

} // namespace Quorvane
