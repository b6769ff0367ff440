#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <functional>

class QLabel;

namespace Quorvane {

class PartnerTable;

// An edit that another program's hold on the table kept from being written (an open read of a
// database browser, another program's write): it stays in the editor, the status line says that
// the table is held and the edit will be written, and the event loop posts it again every
// kRetryEvery until the hold ends. Each write waits at most kWriteWait for the file, so the
// window keeps answering keys, paint, Esc and signals meanwhile, and the user may go on typing
// into the same edit, which is written whole.
class HeldEdit : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kWriteWait{100};
    static constexpr std::chrono::milliseconds kRetryEvery{400};

    // mayPost says when a retry may post now (no run has the table, no box waits for an
    // answer); until it does, the retry waits for its next turn.
    HeldEdit(PartnerTable& table, QLabel& status, std::function<bool()> mayPost,
             QObject* parent = nullptr);

    // The write was refused as held: says so and keeps trying.
    void held(const QString& message);
    bool isWaiting() const { return timer_.isActive(); }
    // One more try at once, as the window closes; true when nothing is left unwritten.
    bool postNow();

    static QString statusWord();
    static QString explanation(const QString& file);

Q_SIGNALS:
    // The held edit was written.
    void written();

private:
    void retry();
    bool tryPost();
    void stop();

    PartnerTable& table_;
    QLabel& status_;
    std::function<bool()> mayPost_;
    QTimer timer_;
    QString statusBefore_;
    QString tipBefore_;
};

} // namespace Quorvane
