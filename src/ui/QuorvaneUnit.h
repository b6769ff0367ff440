#pragma once

#include "store/table/EditConflict.h"
#include "store/table/PartnerTable.h"
#include "text/StatusCode.h"
#include "ui/TableFileWatch.h"
#include "ui/WindowRunDisplay.h"
#include "ui/WindowRunThread.h"

#include <QVector>
#include <QWidget>
#include <memory>

class QTimer;

namespace Quorvane {

class DataVersionPoll;
class HeldEdit;
class HtmlButton;
class PartnerRowActions;
class PictureContainer;
class RecordScrolling;
class TableChangeWatch;

namespace Ui {
class TQuorvaneForm;
}

// The program's main window: the partner list with its status images and link footer, the
// command buttons, and the record editor with its navigator. It owns the partner table and the
// run state it shares with a check run, which WindowRunDisplay shows on its controls (the run's
// steps on the table are TableRun's, carried out on this window's thread).
class TQuorvaneForm : public QWidget
{
    Q_OBJECT

public:
    explicit TQuorvaneForm(QWidget* parent = nullptr);
    ~TQuorvaneForm() override;

    PartnerTable* partnerTable() const { return PelloraTable; }

    void OpenPartnerTable();
    void FillPartnerList();
    // Brings the list in step with changes another program (the tool, another window) committed
    // to the table since it was filled: refilled in name order, the current partner kept
    // selected and every partner still there keeping its lights. Notices a table file that was
    // replaced or moved, says so and closes the old one. False when there is no table to use.
    bool followTableFile();
    // What tells the window that other people changed the table: the embedded file's poll feeds
    // it, and so may a database server's notifications (a record's row id as text, through
    // TableChangeWatch::noteRecordChanged).
    TableChangeWatch* tableChanges() const { return changeWatch; }
    // Shows what others changed as soon as they have: the list gains and loses their rows, the
    // selected partner stays selected (a deleted one gives way to its neighbour), the list keeps
    // its scroll position, and the record editor shows the current record as stored, an edit
    // under way keeping what the user typed. During a run it waits for the run's end.
    void followOthersChanges();
    void ShowStatus();
    // Ends the program cleanly, also in the middle of a run: the run is stopped without waiting
    // for the page under way, its end steps run, and then the window closes and the table with it.
    void requestQuit();

    // The status hand-over: sets statusRow and statusCode, then ShowStatus.
    void handOverStatus(int row, StatusCode code);

    // Run state, read by tests and by the check run's steps on this thread.
    bool isWindowActivated() const { return windowActivated; }
    bool isRunActive() const { return runDisplay->isRunActive(); }
    bool isListFrozen() const { return runDisplay->isListFrozen(); }
    bool isAbortRequested() const { return runDisplay->isAbortRequested(); }
    // A start button was clicked and that run's thread has not ended yet.
    bool isRunPending() const { return runThread->isPending(); }

    static constexpr int HelpContextWindow = 120;
    static constexpr int HelpContextButtons = 110;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void completeLeftHalf();
    void completeRecordEditor();
    void makeRunDisplay();
    void connectTable();
    void onClick(HtmlButton* button, void (TQuorvaneForm::*handler)());

    void FormShow();
    void FormActivate();
    void FormClose();
    bool FormKeyPress(int key);
    void ColumnListBox1Click();
    void PelloraTableAfterScroll();
    void PelloraTableAfterPost();
    void PelloraTableAfterDelete();
    void PelloraTableBeforePost();
    void CheckRequired();
    void HTMLButton18Click();
    void HTMLButton2Click();
    void HTMLButton4Click();
    void HTMLButton1Click();
    void startRun(bool selectedOnly);
    void showSettings(); // Ctrl+, or F2
    void runThreadEnded();
    // While a run moves the table, the list's selection and the record editor follow it in steps
    // (each time verdicts are shown, and at the end) rather than at every partner: a run passes
    // thousands of partners a second, far more than anyone can see.
    void followRunInSteps(bool inSteps);
    void HTMLButton3Click();
    void HTMLButton7Click();
    void showFooterFor();
    void refillPartnerList(const QStringList& names);
    void selectCurrentRow();
    EditConflict::Answer askAboutConflict(EditConflict::Kind kind);
    void followPendingChange();
    QStringList listedNames() const;
    void enableTableControls(bool enabled);
    void closeReplacedTable();
    bool tableTakenBeforeUserAction(QObject* watched, QEvent* event);
    bool navigatorKeyIn(QObject* watched, QEvent* event);
    void lockForSearch(bool locked);
    void keepHeldEdits();
    bool heldEditMayGo();

    // Run state.
    bool windowActivated = false;
    WindowRunThread* runThread = nullptr;         // the run's thread, from its start until it ends
    std::unique_ptr<WindowRunDisplay> runDisplay; // how a run shows itself, and its state
    int statusRow = 0;
    StatusCode statusCode = StatusCode::NotChecked;

    bool tableReadOnly = false; // the table file cannot be written: checks write nothing
    bool followInSteps = false;
    bool selectionPending = false; // the table moved since the selection last followed it
    bool quitRequested = false;
    bool shown = false;
    bool footerShowsPartner = false; // the footer holds a partner's link, not its initial text
    QString lastFollowError;         // shown once, not again at every activation
    QString statusBeforeSearch;      // the status label's word while a site search runs
    TableFileWatch tableFileWatch;   // the file the open table is
    HeldEdit* heldEdit = nullptr;    // an edit waiting for another program to let the table go
    TableChangeWatch* changeWatch = nullptr; // tells of others' changes to the table
    DataVersionPoll* changePoll = nullptr;   // the embedded file's source of them
    QTimer* followAgain = nullptr;           // looks again once a question is answered
    bool othersChangePending = false;        // others changed the table while it was busy
    bool askingAboutConflict = false;        // a post waits for the answer to its question
    bool searchRunning = false;              // a site search has the window locked
    QString lastOthersError;                 // following others failed so: said once

    // Members carry the names of the window's layout; the window's own state is named the same way.
    // The controls are the form description's (QuorvaneUnit.ui): the list with its link footer
    // on the left, the button column (Check All, Chk Selected, Crunch, Set Defaults..., Abort,
    // help, Use Default, the progress bar and the status label), and the record editor with
    // its navigator on the right.
    std::unique_ptr<Ui::TQuorvaneForm> ui;
    PartnerTable* PelloraTable = nullptr;          // the partner table, Pellora.db
    PictureContainer* PictureContainer1 = nullptr; // "QMark", "Abort"
    QVector<QPixmap> ImageList1;                   // the eight status images, by status code
    RecordScrolling* recordScrolling = nullptr;    // the record editor's scroll bar
    PartnerRowActions* rowActions = nullptr;       // the partner list's context menu and its keys
};

// The one main window, through which a check run reaches it.
extern TQuorvaneForm* QuorvaneForm;

} // namespace Quorvane
