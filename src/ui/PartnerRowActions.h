#pragma once

#include "checker/find/SiteSearch.h"
#include "store/table/RecordIdentity.h"

#include <QObject>
#include <QPointer>
#include <atomic>
#include <functional>
#include <memory>

class QMenu;
class QProgressBar;
class QThread;
class QWidget;

namespace Quorvane {

class ColumnListBox;
class PartnerTable;

// What the partner list offers for the selected partner whose link was lost, in its context
// menu (the Menu key or Shift+F10 opens it at the selected row) and by key: "Find My Link on
// Their Site" (Ctrl+F) searches the partner's site on a worker thread, with the window's progress
// bar and Abort, and offers to put the page found into the partner's URL; "Ask for the Link
// Back" (Ctrl+M) opens a mail to the partner in the user's mail program; "What the Check Said"
// shows in a box what the row's tooltip says, for the keyboard. The window stays locked, as
// during a check run, while a search runs.
class PartnerRowActions : public QObject
{
    Q_OBJECT

public:
    // lock(true) locks the window for a search and enables its Abort; lock(false) undoes it.
    PartnerRowActions(QWidget* window, ColumnListBox* list, PartnerTable* table,
                      QProgressBar* progress, std::function<void(bool)> lock);
    // Stops a search under way and waits for its thread, which only ever posts to this object.
    ~PartnerRowActions() override;

    void findLink();
    void askForLinkBack();
    // Stops the search under way (the window's Abort); nothing when none runs.
    void abort();
    bool isSearching() const { return searching_; }

private:
    void showMenu(const QPoint& at);
    void showMenuAtSelectedRow();
    void showDetails();
    void addRenderModes();
    // The selected partner's own render mode ("never", "auto", "always"), empty for the
    // settings'.
    QString renderModeOfCurrent();
    void setRenderMode(const QString& mode);
    void searchEnded(const SiteSearch::Outcome& outcome);
    void showProgress(int done, int most);

    QWidget* window_;
    ColumnListBox* list_;
    PartnerTable* table_;
    QProgressBar* progress_;
    std::function<void(bool)> lock_;
    QMenu* menu_;

    bool searching_ = false;
    std::atomic<bool> stop_{false};
    QThread* thread_ = nullptr;
    // The partner searched for, as it was when the search started.
    RecordIdentity record_;
    QString name_;
    QString oldUrl_;
};

} // namespace Quorvane
