#include "ui/QuorvaneUnit.h"

#include "checker/fetch/PartnerAddress.h"
#include "checker/run/QVThreadUnit.h"
#include "checker/run/SynchronizedRunSteps.h"
#include "checker/run/TableRun.h"
#include "store/history/TableSetup.h"
#include "store/settings/Settings.h"
#include "store/table/FieldNames.h"
#include "store/table/PartnerRules.h"
#include "store/table/PartnerTable.h"
#include "store/table/TableFile.h"
#include "text/QvError.h"
#include "ui/HelpWindow.h"
#include "ui/LinkDefUnit.h"
#include "ui/PartnerRowActions.h"
#include "ui/RowHistoryTips.h"
#include "ui/SettingsDialog.h"
#include "ui/StatusImages.h"
#include "ui/WindowRunDisplay.h"
#include "widgets/ColumnListBox.h"
#include "widgets/DBEdit.h"
#include "widgets/DBMemo.h"
#include "widgets/DBText.h"
#include "widgets/Dialogs.h"
#include "widgets/FormControls.h"
#include "widgets/FormLook.h"
#include "widgets/GradientPanel.h"
#include "widgets/HtmlButton.h"
#include "widgets/HtmlLabel.h"
#include "widgets/OBCheckBox.h"
#include "widgets/PictureContainer.h"
#include "widgets/RecordNavigator.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QStandardItemModel>
#include <QTimer>
#include <QToolButton>

namespace Quorvane {

using namespace Qt::StringLiterals;

TQuorvaneForm* QuorvaneForm = nullptr;

namespace {
const QColor kWindowColor(0xE2, 0xE2, 0xE2);
const QColor kGreen(0x00, 0x80, 0x00);
const QString kInitialFooter
        = u"<P align=\"center\"><a href=\"https://www.orbisant.com/\">Visit Orbisant Software for additional tools</a></P>"_s;

void fillBackground(QWidget* widget, const QColor& color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, color);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}
} // namespace

TQuorvaneForm::TQuorvaneForm(QWidget* parent)
    : QWidget(parent,
              Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                      | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint
                      | Qt::MSWindowsFixedSizeDialogHint)
{
    QuorvaneForm = this;
    setObjectName(u"QuorvaneForm"_s);
    setWindowTitle(u"Quorvane 1.6"_s);
    setWindowIcon(StatusImages::programIcon());
    setFixedSize(737, 473);
    FormLook::keep(this);
    fillBackground(this, kWindowColor);

    PelloraTable = new PartnerTable(u"."_s, this);
    PictureContainer1 = new PictureContainer(this);
    PictureContainer1->add(u"QMark"_s, StatusImages::picture(u"QMark"_s));
    PictureContainer1->add(u"Abort"_s, StatusImages::picture(u"Abort"_s));
    for (const StatusInfo& status : Status::kTable)
        ImageList1.append(StatusImages::statusImage(status.code));

    buildLeftHalf();
    buildRecordEditor();
    connectTable();
    new RowHistoryTips(ColumnListBox1, PelloraTable->folder());
    makeRunDisplay();
    rowActions = new PartnerRowActions(this, ColumnListBox1, PelloraTable, ProgressBar1,
                                       [this](bool locked) { runDisplay->lock(locked); });

    // Refresh reads the table again; the list follows what another program changed.
    connect(DBAdvNavigator1->button(RecordNavigator::Refresh), &QToolButton::clicked, this,
            [this] { runGuarded([this] { followTableFile(); }, this); });

    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(help, &QShortcut::activated, this,
            [this] { HelpWindow::showContext(HelpContextWindow, this); });
    // The client settings have no control of their own, so the described layout stays as it is.
    for (const QKeySequence& key :
         {QKeySequence(Qt::CTRL | Qt::Key_Comma), QKeySequence(Qt::Key_F2)})
        connect(new QShortcut(key, this), &QShortcut::activated, this,
                [this] { runGuarded([this] { showSettings(); }, this); });
    qApp->installEventFilter(this);

    windowActivated = false;
    Label14->setText(u"Idle"_s);
}

TQuorvaneForm::~TQuorvaneForm()
{
    qApp->removeEventFilter(this);
    // The controls go after this object; the table must no longer call back into it.
    PelloraTable->blockSignals(true);
    disconnect(PelloraTable, nullptr, this, nullptr);
    PelloraTable->close();
    if (QuorvaneForm == this)
        QuorvaneForm = nullptr;
}

void TQuorvaneForm::buildLeftHalf()
{
    Panel1 = FormControls::place(new QWidget(this), u"Panel1"_s, {0, 0, 339, 473});
    Panel2 = FormControls::place(new QWidget(Panel1), u"Panel2"_s, {1, 1, 245, 471});
    fillBackground(Panel2, kWindowColor);

    auto* sections = new QStandardItemModel(0, 2, this);
    sections->setHorizontalHeaderLabels({u"Min / Pref"_s, u"Name"_s});
    HeaderControl1 = new QHeaderView(Qt::Horizontal, Panel2);
    HeaderControl1->setObjectName(u"HeaderControl1"_s);
    HeaderControl1->setModel(sections);
    HeaderControl1->setSectionsClickable(false);
    HeaderControl1->setSectionsMovable(false);
    HeaderControl1->setSectionResizeMode(QHeaderView::Fixed);
    HeaderControl1->setStretchLastSection(true);
    HeaderControl1->resizeSection(0, 60);
    HeaderControl1->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    sections->setHeaderData(0, Qt::Horizontal, int(Qt::AlignCenter), Qt::TextAlignmentRole);
    HeaderControl1->setGeometry(1, 1, 243, 17);

    ColumnListBox1 = FormControls::place(new ColumnListBox(Panel2), u"ColumnListBox1"_s,
                                         {1, 18, 243, 430});
    ColumnListBox1->setImages(ImageList1);
    ColumnListBox1->setImageTexts(StatusImages::statusTexts());
    ColumnListBox1->setMarks(StatusImages::tradeMarks(), StatusImages::tradeMarkTexts());
    ColumnListBox1->setAccessibleName(u"Partners"_s);
    ColumnListBox1->setImageColumnWidth(60);
    connect(ColumnListBox1, &ColumnListBox::listClicked, this,
            [this] { runGuarded([this] { ColumnListBox1Click(); }, this); });

    HTMLabel2 = FormControls::place(new HtmlLabel(Panel2), u"HTMLabel2"_s, {1, 448, 243, 22});
    HTMLabel2->setText(kInitialFooter);

    Shader1 = FormControls::place(new GradientPanel(Panel1), u"Shader1"_s, {246, 1, 92, 471});
    buildButtonColumn(Shader1);
}

void TQuorvaneForm::buildButtonColumn(QWidget* column)
{
    const auto makeButton = [&](const QString& name, const QString& caption,
                                const QRect& geometry) {
        return FormControls::htmlButton(column, name, caption, geometry, PictureContainer1);
    };
    HTMLButton18 = makeButton(u"HTMLButton18"_s, u"Check All"_s, {5, 6, 82, 24});
    HTMLButton2 = makeButton(u"HTMLButton2"_s, u"Chk Selected"_s, {5, 36, 82, 24});
    HTMLButton2->setEnabled(false);
    Label13 = FormControls::label(column, u"Label13"_s, u"Crunch"_s, 19, 67);
    OBCheckBox1 = FormControls::place(new TOBCheckBox(column), u"OBCheckBox1"_s, {59, 63, 14, 17});
    OBCheckBox1->setChecked(true);
    OBCheckBox1->SetTrans(true);
    HTMLButton1 = makeButton(u"HTMLButton1"_s, u"<P align=\"center\">Set Defaults...</P>"_s,
                             {5, 129, 82, 24});
    HTMLButton4 = makeButton(u"HTMLButton4"_s, u"<IMG src=\"Abort\"> Abort"_s, {10, 159, 73, 28});
    HTMLButton4->setEnabled(false);
    HTMLButton7 = makeButton(u"HTMLButton7"_s, u"<IMG src=\"QMark\">"_s, {34, 192, 25, 23});
    HTMLButton7->setCaptionAlignment(Qt::AlignLeft);
    HTMLButton7->setAccessibleName(u"Help"_s);
    Label13->setBuddy(OBCheckBox1);
    HTMLButton3 = makeButton(u"HTMLButton3"_s, u"Use Default"_s, {11, 220, 70, 24});

    ProgressBar1
            = FormControls::place(new QProgressBar(column), u"ProgressBar1"_s, {5, 252, 82, 16});
    ProgressBar1->setTextVisible(true);
    ProgressBar1->setFormat(u"%v / %m"_s);
    ProgressBar1->hide();

    Label14 = new QLabel(column);
    Label14->setObjectName(u"Label14"_s);
    Label14->setAlignment(Qt::AlignCenter);
    Label14->setAttribute(Qt::WA_TranslucentBackground);
    QFont bold = Label14->font();
    bold.setBold(true);
    Label14->setFont(bold);
    Label14->setGeometry(1, column->height() - 13, 90, 13);

    setTabOrder(HTMLButton18, HTMLButton2);
    setTabOrder(HTMLButton2, HTMLButton1);
    setTabOrder(HTMLButton1, OBCheckBox1);
    setTabOrder(OBCheckBox1, HTMLButton4);
    setTabOrder(HTMLButton4, HTMLButton7);
    setTabOrder(HTMLButton7, HTMLButton3);

    onClick(HTMLButton18, &TQuorvaneForm::HTMLButton18Click);
    onClick(HTMLButton2, &TQuorvaneForm::HTMLButton2Click);
    onClick(HTMLButton1, &TQuorvaneForm::HTMLButton1Click);
    onClick(HTMLButton4, &TQuorvaneForm::HTMLButton4Click);
    onClick(HTMLButton7, &TQuorvaneForm::HTMLButton7Click);
    onClick(HTMLButton3, &TQuorvaneForm::HTMLButton3Click);
}

void TQuorvaneForm::buildRecordEditor()
{
    Shader2 = FormControls::place(new GradientPanel(this), u"Shader2"_s, {339, 0, 398, 473});
    DBCtrlGrid1 = FormControls::place(new QWidget(Shader2), u"DBCtrlGrid1"_s, {0, 0, 398, 451});
    // The one record's panel is painted in its selected-panel colour over the gradient behind it.
    auto* panel = FormControls::place(new QWidget(DBCtrlGrid1), u"DBCtrlGrid1Panel"_s,
                                      {0, 0, 379, 449});
    fillBackground(panel, kWindowColor);
    recordScrollBar = FormControls::place(new QScrollBar(Qt::Vertical, DBCtrlGrid1),
                                          u"DBCtrlGrid1ScrollBar"_s, {379, 0, 19, 451});
    // The panel shows one record, so a page is one record and the thumb stands for one record.
    recordScrollBar->setPageStep(1);
    recordScrollBar->setAccessibleName(u"Partner records"_s);
    connect(recordScrollBar, &QScrollBar::actionTriggered, this,
            [this](int action) { runGuarded([&] { recordScrollBarAction(action); }, this); });

    PartnerTable* table = PelloraTable;
    FormControls::label(panel, u"Label10"_s, u"Required Fields"_s, 8, 4, kGreen, true);
    FormControls::label(panel, u"Label12"_s, u"Last Updated:"_s, 136, 4);
    FormControls::place(new DBText(table, FieldName::Added, panel), u"DBText1"_s, {204, 4, 54, 17});
    FormControls::label(panel, u"Label11"_s, u"Last Found:"_s, 264, 4);
    FormControls::place(new DBText(table, FieldName::LastFound, panel), u"DBText2"_s,
                        {324, 4, 54, 17});

    const auto makeEdit = [&](const QString& name, const QString& field, QRect geometry) {
        auto* edit = new DBEdit(table, field, panel);
        edit->setObjectName(name);
        edit->setGeometry(geometry);
        return edit;
    };
    FormControls::label(panel, u"Label1"_s, u"Site Name"_s, 8, 28, kGreen);
    DBEdit1 = makeEdit(u"DBEdit1"_s, FieldName::Name, {100, 24, 272, 21});
    FormControls::label(panel, u"Label2"_s, u"Find your Link at"_s, 8, 51, kGreen);
    DBEdit2 = makeEdit(u"DBEdit2"_s, FieldName::URL, {100, 48, 272, 21});
    FormControls::label(panel, u"Label15"_s, u"(Do NOT include \"http://www.\")"_s, 152, 67,
                        kGreen);
    FormControls::label(panel, u"Label8"_s, u"Minimum Required"_s, 8, 78, kGreen);
    DBEdit7 = makeEdit(u"DBEdit7"_s, FieldName::ShortCheck, {9, 96, 364, 21});
    FormControls::label(panel, u"Label3"_s, u"Contact Info"_s, 8, 124, {}, true);
    FormControls::label(panel, u"Label4"_s, u"Name"_s, 8, 148);
    DBEdit* contactName = makeEdit(u"DBEdit3"_s, FieldName::ContactName, {73, 144, 300, 21});
    FormControls::label(panel, u"Label5"_s, u"Company"_s, 8, 172);
    DBEdit* company = makeEdit(u"DBEdit4"_s, FieldName::ContactCompany, {73, 168, 300, 21});
    FormControls::label(panel, u"Label6"_s, u"EMail"_s, 8, 195);
    DBEdit* email = makeEdit(u"DBEdit5"_s, FieldName::Contactemail, {73, 192, 300, 21});
    FormControls::label(panel, u"Label7"_s, u"Phone"_s, 8, 220);
    DBEdit* phone = makeEdit(u"DBEdit6"_s, FieldName::ContactPhone, {73, 216, 121, 21});
    FormControls::label(panel, u"Label9"_s, u"Preferred HTML Code"_s, 4, 244);
    DBMemo1 = FormControls::place(new DBMemo(table, FieldName::LongCheck, panel), u"DBMemo1"_s,
                                  {0, 263, 379, 186});

    FormControls::setBuddies(panel,
                             {{u"Label1"_s, DBEdit1},
                              {u"Label2"_s, DBEdit2},
                              {u"Label8"_s, DBEdit7},
                              {u"Label4"_s, contactName},
                              {u"Label5"_s, company},
                              {u"Label6"_s, email},
                              {u"Label7"_s, phone},
                              {u"Label9"_s, DBMemo1}});
    setTabOrder(DBEdit1, DBEdit2);
    setTabOrder(DBEdit2, DBEdit7);
    setTabOrder(DBEdit7, contactName);
    setTabOrder(contactName, company);
    setTabOrder(company, email);
    setTabOrder(email, phone);
    setTabOrder(phone, DBMemo1);

    for (DBEdit* required : {DBEdit1, DBEdit2, DBEdit7})
        connect(required, &QLineEdit::textChanged, this, [this] { CheckRequired(); });

    DBAdvNavigator1 = FormControls::place(new RecordNavigator(table, Shader2), u"DBAdvNavigator1"_s,
                                          {0, 451, 398, 22});
    DBAdvNavigator1->setEnabled(false);
}

void TQuorvaneForm::makeRunDisplay()
{
    WindowRunDisplay::Controls controls{this,
                                        ColumnListBox1,
                                        ProgressBar1,
                                        Label14,
                                        OBCheckBox1,
                                        HTMLButton4,
                                        {ColumnListBox1, HTMLButton18, HTMLButton2, OBCheckBox1,
                                         HTMLButton1, HTMLButton3, DBCtrlGrid1, DBAdvNavigator1}};
    runDisplay = std::make_unique<WindowRunDisplay>(
            std::move(controls),
            WindowRunDisplay::Window{
                    [this](int row, StatusCode code) { handOverStatus(row, code); },
                    [this](bool inSteps) { followRunInSteps(inSteps); }});
}

bool TQuorvaneForm::isRunActive() const
{
    return runDisplay->isRunActive();
}

bool TQuorvaneForm::isListFrozen() const
{
    return runDisplay->isListFrozen();
}

bool TQuorvaneForm::isAbortRequested() const
{
    return runDisplay->isAbortRequested();
}

void TQuorvaneForm::recordScrollBarAction(int action)
{
    // Arrows and clicks beside the thumb move one record at a time; the thumb goes where it is put.
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
    case QAbstractSlider::SliderPageStepAdd:
        PelloraTable->next();
        break;
    case QAbstractSlider::SliderSingleStepSub:
    case QAbstractSlider::SliderPageStepSub:
        PelloraTable->prior();
        break;
    case QAbstractSlider::SliderMove:
    case QAbstractSlider::SliderToMinimum:
    case QAbstractSlider::SliderToMaximum:
        PelloraTable->moveToRecord(recordScrollBar->sliderPosition());
        break;
    default:
        break;
    }
}

void TQuorvaneForm::onClick(HtmlButton* button, void (TQuorvaneForm::*handler)())
{
    connect(button, &HtmlButton::clicked, this,
            [this, handler] { runGuarded([&] { (this->*handler)(); }, this); });
}

void TQuorvaneForm::connectTable()
{
    PartnerTable* table = PelloraTable;
    // Slots of the table's signals must not raise: an error is shown here.
    const auto handle = [this](auto signal, void (TQuorvaneForm::*handler)()) {
        connect(PelloraTable, signal, this,
                [this, handler] { runGuarded([&] { (this->*handler)(); }, this); });
    };
    handle(&PartnerTable::beforePost, &TQuorvaneForm::PelloraTableBeforePost);
    handle(&PartnerTable::afterPost, &TQuorvaneForm::PelloraTableAfterPost);
    handle(&PartnerTable::afterDelete, &TQuorvaneForm::PelloraTableAfterDelete);
    handle(&PartnerTable::afterScroll, &TQuorvaneForm::PelloraTableAfterScroll);
    connect(table, &PartnerTable::recordChanged, this, [this] {
        const int count = PelloraTable->recordCount();
        recordScrollBar->setRange(0, qMax(0, count - 1));
        recordScrollBar->setValue(qMax(0, PelloraTable->recordNumber()));
    });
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
    if (isRunActive() || runPending) {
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
    if (!widget || widget->window() != this || !PelloraTable->isActive() || runPending
        || isRunActive() || !tableFileWatch.replacedOrMoved())
        return false;
    runGuarded([this] { closeReplacedTable(); }, this);
    return true;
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
        const QString message = QString::fromUtf8(error.what());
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
    const QString file = TableFile::path(PelloraTable->folder());
    try {
        // A table file that cannot be written (nor its journal beside it) is opened for reading,
        // said once, and checked without stamps or history: every check would otherwise fail
        // at its first stamp.
        tableReadOnly = QFileInfo::exists(file)
                && (!QFileInfo(file).isWritable()
                    || !QFileInfo(QFileInfo(file).absolutePath()).isWritable());
        if (!tableReadOnly)
            TableSetup::maintain(PelloraTable->folder());
        PelloraTable->setReadOnly(tableReadOnly);
        PelloraTable->open();
    } catch (const QvError& error) {
        if (QFileInfo::exists(file))
            throw;
        // Started in a folder without a table (from a terminal, most often): say where the
        // table is kept and how to make one here.
        throw QvError(QString::fromUtf8(error.what())
                      + u".\n\nStart Quorvane from the desktop menu, which keeps the table in "
                        u"your data folder, or create an empty table in this folder with "
                        u"\"quorvane-cli init\" and start Quorvane again."_s);
    }
    tableFileWatch.remember(file);
    enableTableControls(true);
    if (tableReadOnly)
        Dialogs::ask(this, u"Quorvane"_s,
                     u"%1 cannot be written: checks show their verdicts without stamping "
                     u"LastFound or keeping a history, and changes cannot be saved."_s.arg(
                             QDir::toNativeSeparators(file)),
                     QMessageBox::Ok, QMessageBox::Warning);
}

void TQuorvaneForm::enableTableControls(bool enabled)
{
    // The editor's boxes stay as they are: without a table they take the focus and refuse typing.
    for (QWidget* control :
         std::initializer_list<QWidget*>{ColumnListBox1, HTMLButton18, HTMLButton3})
        control->setEnabled(enabled);
    // Chk Selected waits for a click on a partner, the navigator for the required fields.
    if (enabled) {
        CheckRequired();
        return;
    }
    HTMLButton2->setEnabled(false);
    DBAdvNavigator1->setEnabled(false);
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
    if (runPending || isRunActive() || isListFrozen() || PelloraTable->isEditing())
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
    names.reserve(ColumnListBox1->count());
    for (int row = 0; row < ColumnListBox1->count(); ++row)
        names.append(ColumnListBox1->rowText(row));
    return names;
}

void TQuorvaneForm::refillPartnerList(const QStringList& names)
{
    // A row's light and reason go with its partner, found by its name and place among twins.
    struct Shown {
        int image;
        int mark;
        QString toolTip;
    };
    QHash<QString, QList<Shown>> shownBefore;
    for (int row = 0; row < ColumnListBox1->count(); ++row)
        shownBefore[ColumnListBox1->rowText(row)].append({ColumnListBox1->imageIndex(row),
                                                          ColumnListBox1->markIndex(row),
                                                          ColumnListBox1->item(row)->toolTip()});
    {
        ColumnListBox1->beginUpdate();
        const auto endUpdate = qScopeGuard([this] { ColumnListBox1->endUpdate(); });
        ColumnListBox1->setRows(names);
        QHash<QString, int> twinsSeen;
        for (int row = 0; row < names.size(); ++row) {
            const int twin = twinsSeen[names.at(row)]++;
            const QList<Shown> before = shownBefore.value(names.at(row));
            if (twin >= before.size())
                continue;
            ColumnListBox1->setImageIndex(row, before.at(twin).image);
            ColumnListBox1->setMarkIndex(row, before.at(twin).mark);
            ColumnListBox1->item(row)->setToolTip(before.at(twin).toolTip);
        }
    }
    const int current = PelloraTable->recordNumber();
    ColumnListBox1->setItemIndex(current >= 0 && current < names.size() ? current : -1);
    if (footerShowsPartner && current >= 0)
        showFooterFor();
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
    ColumnListBox1->beginUpdate();
    const auto endUpdate = qScopeGuard([this] { ColumnListBox1->endUpdate(); });
    ColumnListBox1->setRows(PelloraTable->names());
    ColumnListBox1->setItemIndex(ColumnListBox1->count() > 0 ? 0 : -1);
    PelloraTable->first();
}

void TQuorvaneForm::ShowStatus()
{
    ColumnListBox1->beginUpdate();
    ColumnListBox1->setImageIndex(statusRow, Status::toInt(statusCode));
    ColumnListBox1->endUpdate();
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
    if (!runPending) {
        close();
        return;
    }
    runDisplay->requestAbort();
    // The run's thread asks for this while it waits for a page, and stops at once.
    if (worker)
        worker->requestInterruption();
}

void TQuorvaneForm::handOverStatus(int row, StatusCode code)
{
    statusRow = row;
    statusCode = code;
    ShowStatus();
}

void TQuorvaneForm::ColumnListBox1Click()
{
    HTMLButton2->setEnabled(true);
    const QString name = ColumnListBox1->rowText(ColumnListBox1->itemIndex());
    PelloraTable->findKey(name);
    showFooterFor();
}

void TQuorvaneForm::showFooterFor()
{
    // Field text is escaped, so a partner's name or address cannot add markup or links.
    const QString address
            = QString::fromUtf8(partnerAddress(PelloraTable->fieldByName(FieldName::URL).text()));
    const QString name = PelloraTable->fieldByName(FieldName::Name).text();
    HTMLabel2->setText(u"<center><a href=\""_s + address.toHtmlEscaped() + u"\">"_s
                       + name.toHtmlEscaped() + u"</a></center>"_s);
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
    ColumnListBox1->setItemIndex(
            ColumnListBox1->indexOf(PelloraTable->fieldByName(FieldName::Name).text()));
    // Once it shows a partner, the footer's link belongs to the selected one.
    if (footerShowsPartner && ColumnListBox1->itemIndex() >= 0)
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
    const QString posted = DBEdit1->text();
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
    const bool filled = PelloraTable->isActive() && !DBEdit1->text().isEmpty()
            && !DBEdit2->text().isEmpty() && !DBEdit7->text().isEmpty();
    DBAdvNavigator1->setEnabled(filled);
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
    if (runPending)
        return;
    // The list shows every partner the run is to check, also those another program added.
    if (!followTableFile())
        return;
    // Read as the run starts: a file that cannot be used stops it with the error box.
    FetchLimits limits;
    limits.client = Settings::load(PelloraTable->folder());
    limits.myPages = Settings::loadMyPages(PelloraTable->folder());
    runPending = true;
    HTMLButton18->setEnabled(false);
    HTMLButton2->setEnabled(false);
    // Check All enables Abort at once; Chk Selected leaves that to the run.
    if (!selectedOnly)
        HTMLButton4->setEnabled(true);
    auto steps = std::make_unique<SynchronizedRunSteps>(
            this,
            std::make_unique<TableRun>(*PelloraTable, *runDisplay,
                                       TableRunOptions{{}, !tableReadOnly, !tableReadOnly}));
    // Check All starts its thread suspended and resumes it a step below normal priority; Chk
    // Selected starts it at once, at normal priority. Either way the run's first step waits for
    // this thread, so the thread cannot end before it is watched here.
    worker = new QVThread(!selectedOnly, selectedOnly, std::move(steps), limits);
    connect(worker, &QThread::finished, this, [this] { runThreadEnded(); });
    if (!selectedOnly) {
        worker->setRunPriority(QThread::LowPriority);
        worker->Resume();
    }
}

void TQuorvaneForm::runThreadEnded()
{
    runPending = false;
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
    PartnerRules::useDefault(*PelloraTable, PelloraTable->folder());
}

void TQuorvaneForm::HTMLButton7Click()
{
    HelpWindow::showContext(HelpContextButtons, this);
}

} // namespace Quorvane
