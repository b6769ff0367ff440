#pragma once

#include "checker/run/RunDisplay.h"
#include "text/StatusCode.h"

#include <QList>
#include <QStringList>
#include <atomic>
#include <functional>

class QLabel;
class QProgressBar;
class QWidget;

namespace Quorvane {

class ColumnListBox;
class HtmlButton;
class TOBCheckBox;

// The main window's side of a check run, as CliRunDisplay is the tool's: the window's controls
// are locked while the run lasts and Abort is the one left usable, every row is reset as the run
// begins, verdicts light up their rows and move the progress bar as they come in, and what went
// wrong is said in a message box. It holds the run state the window and the run's thread ask
// about (a run is active, the list is frozen, an abort was asked for).
class WindowRunDisplay : public RunDisplay
{
public:
    // The controls a run shows itself in, all the window's.
    struct Controls {
        QWidget* window = nullptr;        // the parent of every message box
        ColumnListBox* list = nullptr;    // the partner list: lights, marks and reasons
        QProgressBar* progress = nullptr; // partners done of total
        QLabel* status = nullptr;         // "Running", "Done"
        TOBCheckBox* crunch = nullptr;    // blanks and tags ignored while comparing
        HtmlButton* abort = nullptr;      // the one control usable during a run
        QList<QWidget*> locked;           // the controls a run locks
    };
    // What the window does for the run: sets a row's light as its status hand-over does, and
    // lets its list's selection and record editor follow the table in steps, or at once again.
    struct Window {
        std::function<void(int row, StatusCode code)> handOverStatus;
        std::function<void(bool inSteps)> followInSteps;
    };

    WindowRunDisplay(Controls controls, Window window);

    bool isRunActive() const { return runActive_; }
    bool isListFrozen() const { return listFrozen_; }
    bool isAbortRequested() const override { return abortRequested_.load(); }
    // Asked by Abort, or by a quit in the middle of a run; the run stops before its next partner.
    void requestAbort() { abortRequested_ = true; }
    // Locks the window's controls for a run (or a search of a partner's site) and enables
    // Abort, or undoes that.
    void lock(bool locked);

    bool postPendingEdit() override;
    void begin(int total) override;
    std::optional<QString> selectedName() const override;
    int rowOf(const QString& name, int recordNumber) const override;
    bool crunch() const override;
    void showVerdicts(const QList<PartnerVerdict>& verdicts) override;
    void ending(bool selectedOnly) override;
    void defaultsUnreadable(const QString& why) override;
    void historyNotKept(const QString& why) override;
    void unlock() override;
    void reportError(const QString& message) override;
    void minimumIsAddress(const QString& name, const QString& shortCheck) override;
    void clockEarlier(const QString& why) override;

private:
    void offerClose(bool offered);
    // A message box shown once the run's step has returned, so that the run is not held up.
    void warnLater(const QString& message);
    void resetRows();

    Controls controls_;
    Window window_;
    // Set here and by the window, read by the run's thread while it waits for judgements.
    std::atomic<bool> abortRequested_ = false;
    bool runActive_ = false;
    bool listFrozen_ = false;
    bool followingInSteps_ = false;
    QStringList addressMinimums_; // partners whose minimum text is an address, said at the end
};

} // namespace Quorvane
