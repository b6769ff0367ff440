#pragma once

#include "checker/StatusCode.h"

#include "checker/RunSteps.h"

#include <QPointer>
#include <QVector>
#include <QWidget>
#include <optional>

class ColumnListBox;
class DBEdit;
class DBMemo;
class DBText;
class GradientPanel;
class HtmlButton;
class HtmlLabel;
class PartnerTable;
class PictureContainer;
class QHeaderView;
class QLabel;
class QProgressBar;
class QScrollBar;
class QVThread;
class RecordNavigator;
class TOBCheckBox;

// The program's main window: the partner list with its status images and link footer, the
// command buttons, and the record editor with its navigator. It owns the partner table and the
// run state it shares with a check run.
class TQuorvaneForm : public QWidget
{
    Q_OBJECT

public:
    explicit TQuorvaneForm(QWidget* parent = nullptr);
    ~TQuorvaneForm() override;

    PartnerTable* PelloraTable() const { return PelloraTable_; }

    void OpenPartnerTable();
    void FillPartnerList();
    void ShowStatus();
    // Ends the program cleanly, also in the middle of a run: the run is stopped without waiting
    // for the page under way, its end steps run, and then the window closes and the table with it.
    void requestQuit();

    // The status hand-over: sets statusRow and statusCode, then ShowStatus.
    void handOverStatus(int row, StatusCode code);

    // A check run's steps on this window. The run's thread has each carried out here, on the
    // window's thread, while it waits (FormRunSteps); each may raise QvError.
    // Settles a pending edit (asking first), then locks the window for the run: hourglass,
    // "Running", controls disabled and Abort enabled, every row back to code 0, the list frozen
    // and, when checking every partner, the table on its first record.
    void beginRun(bool selectedOnly);
    // Moves to the partner to check (the first call stays, or in selected mode finds the selected
    // partner; later calls move to the next record) and reads it; nothing once the table is past
    // its end or Abort was pressed.
    std::optional<PartnerToCheck> takeUpPartner(bool selectedOnly, bool first);
    QStringList urlsAhead(int skip, int count);
    // Stamps LastFound where verdicts ask for it, then shows each verdict on its row; raises the
    // table's error after showing the verdicts before a refused stamp.
    void showVerdicts(QList<PartnerVerdict>& verdicts);
    // Unlocks the window whatever fails; when checking every partner, the first row and record
    // become current. Status "Done".
    void endRun(bool selectedOnly);
    void showRunError(const QString& message);

    // Run state, read by tests and by the check run's steps on this thread.
    bool isWindowActivated() const { return windowActivated; }
    bool isRunActive() const { return runActive; }
    bool isListFrozen() const { return listFrozen; }
    bool isAbortRequested() const { return abortRequested; }
    bool isRunPending() const { return runPending; }

    static constexpr int HelpContextWindow = 120;
    static constexpr int HelpContextButtons = 110;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildLeftHalf();
    void buildButtonColumn(QWidget* column);
    void buildRecordEditor();
    void connectTable();
    void recordScrollBarAction(int action);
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
    void runThreadEnded();
    void askAboutPendingEdit();
    void lockForRun(bool locked);
    // While a run moves the table, the list's selection and the record editor follow it in steps
    // (each time verdicts are shown, and at the end) rather than at every partner: a run passes
    // thousands of partners a second, far more than anyone can see.
    void followRunInSteps(bool inSteps);
    void showRunPosition();
    void HTMLButton3Click();
    void HTMLButton7Click();
    void showFooterFor();

    // Run state.
    bool windowActivated = false;
    QPointer<QVThread> worker; // the last run's thread, until it has deleted itself
    bool abortRequested = false;
    bool runActive = false;
    bool listFrozen = false;
    int statusRow = 0;
    StatusCode statusCode = StatusCode::NotChecked;

    bool runPending = false; // a start button was clicked and that run's thread has not ended yet
    bool followInSteps_ = false;
    bool selectionPending_ = false; // the table moved since the selection last followed it
    bool quitRequested_ = false;
    bool shown_ = false;
    PartnerTable* PelloraTable_ = nullptr;
    PictureContainer* PictureContainer1 = nullptr;
    QVector<QPixmap> ImageList1;

    GradientPanel* Shader2 = nullptr;
    QWidget* DBCtrlGrid1 = nullptr;
    QScrollBar* recordScrollBar_ = nullptr;
    RecordNavigator* DBAdvNavigator1 = nullptr;
    QWidget* Panel1 = nullptr;
    QWidget* Panel2 = nullptr;
    QHeaderView* HeaderControl1 = nullptr;
    ColumnListBox* ColumnListBox1 = nullptr;
    HtmlLabel* HTMLabel2 = nullptr;
    GradientPanel* Shader1 = nullptr;
    HtmlButton* HTMLButton18 = nullptr;
    HtmlButton* HTMLButton2 = nullptr;
    QLabel* Label13 = nullptr;
    TOBCheckBox* OBCheckBox1 = nullptr;
    HtmlButton* HTMLButton1 = nullptr;
    HtmlButton* HTMLButton4 = nullptr;
    HtmlButton* HTMLButton7 = nullptr;
    HtmlButton* HTMLButton3 = nullptr;
    QLabel* Label14 = nullptr;
    QProgressBar* ProgressBar1 = nullptr; // partners done of total, shown during a run

    DBEdit* DBEdit1 = nullptr;
    DBEdit* DBEdit2 = nullptr;
    DBEdit* DBEdit7 = nullptr;
    DBMemo* DBMemo1 = nullptr;
};

// The one main window, through which a check run reaches it.
extern TQuorvaneForm* QuorvaneForm;
