// scale_window: the main window on large tables, driven the way a user drives it, on the
// offscreen platform.
//
//   scale_window [--startup DIR] [--run DIR] [--results FILE] [--rounds N] [--limit-seconds S]
//
// In DIR of --startup: start-up (construct and show the window until the list holds every
// partner, then until it is active), FillPartnerList on its own, one post (a character typed into
// the contact name, then the navigator's Post) and one delete (the navigator's Delete, the
// question answered OK) on a partner in the middle of the list, each repeated N times (default 3).
// In DIR of --run: a click on Check All and the time until the status reads "Done", then a check
// that every row shows a found verdict and every partner was stamped. A 10 ms timer on the GUI
// thread records the longest gap between its ticks in each phase. The folders' tables are
// changed: give copies. Results go to standard output and, as key=value lines, to FILE.
#include "store/table/PartnerTable.h"
#include "store/table/SqlConnection.h"
#include "store/table/TableFile.h"
#include "ui/QuorvaneUnit.h"
#include "widgets/ColumnListBox.h"
#include "widgets/Dialogs.h"
#include "widgets/HtmlButton.h"
#include "widgets/RecordNavigator.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <sys/resource.h>
#include <vector>

using namespace Quorvane;

using namespace Qt::StringLiterals;

namespace {

// The longest gap between two ticks of a 10 ms timer on the GUI thread: how long the thread
// was kept from its events at worst. A gap still open counts too.
class StallWatch
{
public:
    // The lambda captures this, so the watch has to stay at one address while its timer runs. It
    // measures nothing unless the GUI thread processes events, because the ticks arrive through
    // the event loop.
    StallWatch()
    {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(10);
        // On an idle thread the gap is about the interval itself, so readings near 10 ms mean no
        // stall.
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] {
            longest_ = std::max(longest_, sinceTick_.nsecsElapsed());
            sinceTick_.restart();
        });
        sinceTick_.start();
        timer_.start();
    }

    // The timer runs on across a reset. Restarting sinceTick_ as well keeps time from before the
    // reset out of the next phase's figure.
    void reset()
    {
        longest_ = 0;
        sinceTick_.restart();
    }

    // With a recorded longest gap of 40 ms and 120 ms since the last tick, this gives 120. That
    // matters when it is read straight after blocking work, before the late tick has been
    // delivered.
    double longestMs() const { return double(std::max(longest_, sinceTick_.nsecsElapsed())) / 1e6; }

private:
    QTimer timer_;
    QElapsedTimer sinceTick_;
    qint64 longest_ = 0;
};

// An empty folder skips its phase, and an empty resultsFile leaves standard output as the sole
// report.
struct Options {
    QString startupFolder;
    QString runFolder;
    QString resultsFile;
    // Used for fills, posts and deletes alike, so a higher number also removes more partners from
    // the start-up table.
    int rounds = 3;
    // Bounds the wait for Check All; the waits during start-up have fixed limits of their own.
    int limitSeconds = 900;
};

class WindowBench
{
public:
    explicit WindowBench(const Options& options)
        : options_(options)
    {
    }

    // Runs the requested phases in turn and gives the exit code: 1 once failure() has been called,
    // else 0. A failure in the first phase does not keep the second from running.
    int run()
    {
        // result() appends, so lines from an earlier run would otherwise stay in front of the new
        // ones.
        if (!options_.resultsFile.isEmpty())
            QFile::remove(options_.resultsFile);
        // Answers OK to whatever box comes up, so a click that raises one does not wait for a
        // user. Boxes other than the delete question are listed at the end but do not change the
        // exit code.
        Dialogs::setResponderForTests([this](const Dialogs::Shown& box) {
            if (box.text != u"Delete record?"_s)
                unexpectedBoxes_.append(box.title + u": "_s + box.text);
            return QMessageBox::Ok;
        });
        if (!options_.startupFolder.isEmpty())
            largeTable();
        if (!options_.runFolder.isEmpty())
            checkAll();
        // The responder points at this object, which main keeps just for the run() call, so it is
        // taken away before returning.
        Dialogs::setResponderForTests({});
        rusage usage = {};
        // ru_maxrss is the high-water mark of the whole process, covering both phases. Linux gives
        // it in KiB, which the key name and the division by 1024 rely on.
        getrusage(RUSAGE_SELF, &usage);
        result(u"window_peak_rss_kib"_s, double(usage.ru_maxrss), "%.0f");
        std::printf("peak memory of this program: %.1f MiB\n", double(usage.ru_maxrss) / 1024.0);
        for (const QString& box : std::as_const(unexpectedBoxes_))
            std::printf("message box shown: %s\n", qUtf8Printable(box));
        result(u"message_boxes"_s, double(unexpectedBoxes_.size()), "%.0f");
        return failures_ == 0 ? 0 : 1;
    }

private:
    // Start-up, list filling, post and delete on the large table.
    void largeTable()
    {
        // Counted in the file before a window exists, so the expected size does not come from the
        // list being tested.
        const int partners = countRows(options_.startupFolder);
        std::printf("-- start-up, post and delete with %d partners\n", partners);
        result(u"startup_partners"_s, partners, "%.0f");
        {
            // The first start meets the table as built and optimizes it; the second is the
            // everyday start.
            std::unique_ptr<TQuorvaneForm> form
                    = startWindow(options_.startupFolder, partners, u"startup_first"_s);
            // Assignment would build the new window before destroying the old one. Resetting first
            // keeps two windows from being open on the same table during the timed second start.
            form.reset();
            form = startWindow(options_.startupFolder, partners, u"startup_second"_s);
            if (!form)
                return;

            std::vector<double> fills;
            for (int round = 0; round < options_.rounds; ++round) {
                QElapsedTimer timer;
                timer.start();
                form->FillPartnerList();
                fills.push_back(ms(timer));
            }
            // The goal is printed beside the median; missing it is not counted as a failure.
            report(u"fill"_s, u"FillPartnerList on its own"_s, fills, 1000);

            std::vector<double> posts, typing, deletes;
            // The watch spans the whole loop, so selecting the row, typing and the checking query
            // add to the post stall figure, not just the Post click.
            stalls_.reset();
            for (int round = 0; round < options_.rounds; ++round)
                postOne(*form, posts, typing);
            report(u"post"_s, u"post (Post click until idle)"_s, posts, 100);
            report(u"post_typing"_s, u"typing the character before it"_s, typing, 0);
            const double postStall = stalls_.longestMs();

            stalls_.reset();
            for (int round = 0; round < options_.rounds; ++round)
                deleteOne(*form, deletes);
            report(u"delete"_s, u"delete (Delete click until idle)"_s, deletes, 100);
            const double deleteStall = stalls_.longestMs();
            std::printf("longest GUI-thread stall: posts %.0f ms, deletes %.0f ms\n", postStall,
                        deleteStall);
            result(u"post_stall_ms"_s, postStall);
            result(u"delete_stall_ms"_s, deleteStall);
        }
    }

    // Starts a fresh window, clicks Check All and pumps events until the status label reads "Done"
    // or the limit passes. The figures are taken first, and then the list and the table file are
    // compared with the partner count.
    void checkAll()
    {
        const int partners = countRows(options_.runFolder);
        std::printf("-- Check All with %d partners\n", partners);
        result(u"run_partners"_s, partners, "%.0f");
        std::unique_ptr<TQuorvaneForm> form
                = startWindow(options_.runFolder, partners, u"run_startup"_s);
        if (!form)
            return;
        // Widgets are found by object name, so renaming one in the form makes the lookup null and
        // ends this phase with a failure.
        auto* button = form->findChild<HtmlButton*>(u"HTMLButton18"_s);
        auto* status = form->findChild<QLabel*>(u"Label14"_s);
        auto* progress = form->findChild<QProgressBar*>(u"ProgressBar1"_s);
        auto* list = form->findChild<ColumnListBox*>(u"ColumnListBox1"_s);
        if (!button || !status || !progress || !list)
            return failure(u"the window lacks Check All, its status label, progress bar or list"_s);

        const auto done = [&] { return status->text() == u"Done"_s; };
        QElapsedTimer sinceReport;
        sinceReport.start();
        // Called on each poll of waitUntil, far more often than output is wanted, so it returns at
        // once until 10 seconds have passed since the last line.
        const auto showProgress = [&] {
            if (sinceReport.elapsed() < 10'000)
                return;
            sinceReport.restart();
            std::printf("   ... %d of %d partners\n", progress->value(), partners);
            std::fflush(stdout);
        };

        stalls_.reset();
        QElapsedTimer timer;
        timer.start();
        QTest::mouseClick(button, Qt::LeftButton);
        // The limit is widened before multiplying: 3,000,000 seconds times 1000 would not fit an
        // int.
        bool finished = waitUntil(
                [&] {
                    showProgress();
                    return done();
                },
                qint64(options_.limitSeconds) * 1000);
        // Both figures are taken before Abort is pressed, so winding down a stopped run does not
        // count in them.
        const double seconds = ms(timer) / 1000.0;
        const double stall = stalls_.longestMs();
        if (!finished) {
            // For example, 45,000 partners reached after 900 s gives 20 ms per partner. With none
            // reached, the guard prints 0 instead of dividing by zero.
            const int reached = progress->value();
            std::printf("Check All stopped by the limit of %d s with %d of %d partners done (%.2f "
                        "ms per partner "
                        "so far); Abort pressed\n",
                        options_.limitSeconds, reached, partners,
                        reached > 0 ? seconds * 1000.0 / reached : 0.0);
            result(u"run_timed_out"_s, 1, "%.0f");
            result(u"run_partners_done"_s, reached, "%.0f");
            if (auto* abort = form->findChild<HtmlButton*>(u"HTMLButton4"_s))
                QTest::mouseClick(abort, Qt::LeftButton);
            // An aborted run is also expected to end in "Done". Until it does, the list and table
            // may still be changing, so the checks below are skipped if it never comes.
            if (!waitUntil(done, 120'000))
                return failure(u"the run did not end after Abort"_s);
        } else {
            result(u"run_timed_out"_s, 0, "%.0f");
            result(u"run_partners_done"_s, partners, "%.0f");
        }
        result(u"run_seconds"_s, seconds, "%.3f");
        result(u"run_stall_ms"_s, stall);
        std::printf("Check All until \"Done\": %.2f s (%.3f ms per partner)\n", seconds,
                    partners > 0 ? seconds * 1000.0 / partners : 0.0);
        std::printf("longest GUI-thread stall during the run: %.0f ms (goal: at most 50 ms)\n",
                    stall);

        int foundRows = 0;
        for (int row = 0; row < list->count(); ++row) {
            const int code = list->imageIndex(row);
            // The conditional binds more loosely than the comparisons and the ||, so either code
            // adds one and any other adds nothing.
            foundRows += code == 7 || code == 2 ? 1 : 0;
        }
        // Asks the table file through a separate connection, so this counts what was stored and
        // not what the window shows.
        const int stamped
                = SqlConnection(TableFile::path(options_.runFolder))
                          .column(u"SELECT COUNT(*) FROM Pellora WHERE LastFound IS NOT NULL"_s)
                          .value(0)
                          .toInt();
        std::printf("rows showing a found verdict: %d of %d; partners stamped LastFound: %d\n",
                    foundRows, partners, stamped);
        result(u"run_found_rows"_s, foundRows, "%.0f");
        result(u"run_stamped"_s, stamped, "%.0f");
        // A run stopped by the limit cannot have covered the whole table, so a shortfall is a
        // failure only when the run finished by itself.
        if (finished && (foundRows != partners || stamped != partners))
            failure(u"the run did not find and stamp every partner"_s);
    }

    // Constructs and shows the window in folder, timing each step; null when it fails.
    std::unique_ptr<TQuorvaneForm> startWindow(const QString& folder, int partners,
                                               const QString& key)
    {
        // The form is constructed without a folder, so the current folder is set first. The change
        // holds for the whole process and stays after this method returns.
        if (!QDir::setCurrent(folder)) {
            failure(u"cannot enter %1"_s.arg(folder));
            return {};
        }
        stalls_.reset();
        // One timer runs through all the steps, so the figures add up from the start. Constructed
        // at 200 ms and shown at 260 ms prints show as 60 ms, while list filled and active stay
        // counted from zero.
        QElapsedTimer timer;
        timer.start();
        auto form = std::make_unique<TQuorvaneForm>();
        const double constructed = ms(timer);
        form->show();
        const double shown = ms(timer);
        auto* list = form->findChild<ColumnListBox*>(u"ColumnListBox1"_s);
        // Waits for the exact count while events run, up to ten minutes. In the message, -1 means
        // the list widget itself was not found.
        if (!list || !waitUntil([&] { return list->count() == partners; }, 600'000)) {
            failure(u"the list did not fill with %1 partners (it holds %2)"_s.arg(partners).arg(
                    list ? list->count() : -1));
            return {};
        }
        const double filled = ms(timer);
        // Read before activation, so the stall covers construction up to the filled list.
        const double startStall = stalls_.longestMs();
        QApplication::setActiveWindow(form.get());
        // The window system's view of the window comes first, then the form's own flag; if the
        // first wait fails, the second is not tried.
        if (!QTest::qWaitForWindowActive(form.get())
            || !waitUntil([&] { return form->isWindowActivated(); }, 10'000)) {
            failure(u"the window did not become active"_s);
            return {};
        }
        const double active = ms(timer);
        std::printf("start-up (%s): construct %.0f ms, show %.0f ms, list filled %.0f ms, active "
                    "%.0f ms%s\n",
                    qUtf8Printable(key), constructed, shown - constructed, filled, active,
                    key == u"run_startup"_s ? "" : " (goal for the list filled: at most 1000 ms)");
        result(key + u"_construct_ms"_s, constructed);
        result(key + u"_filled_ms"_s, filled);
        result(key + u"_active_ms"_s, active);
        result(key + u"_stall_ms"_s, startStall);
        return form;
    }

    // Picks row 5000 of 10,001, for instance. The list has to hold at least one row, and the form
    // must have come from startWindow, which has made sure the list exists.
    void selectMiddleRow(TQuorvaneForm& form)
    {
        auto* list = form.findChild<ColumnListBox*>(u"ColumnListBox1"_s);
        const int row = list->count() / 2;
        QListWidgetItem* item = list->item(row);
        // Scrolling comes before the click because the item's rectangle is in viewport coordinates
        // and lies outside the visible area until the row is in view.
        list->scrollToItem(item);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(item).center());
        // Lets work queued by the click run before the caller reads the current partner's name.
        QCoreApplication::processEvents();
    }

    // Adds one typing time and one post time, then reads the stored name back from the file. If
    // Post is not enabled, the round leaves a typing time without a post time.
    void postOne(TQuorvaneForm& form, std::vector<double>& posts, std::vector<double>& typing)
    {
        selectMiddleRow(form);
        auto* edit = form.findChild<QLineEdit*>(u"DBEdit3"_s);
        auto* navigator = form.findChild<RecordNavigator*>(u"DBAdvNavigator1"_s);
        if (!edit || !navigator)
            return failure(u"the window lacks DBEdit3 or DBAdvNavigator1"_s);
        // Read before the post, because the query below looks the partner up by this name.
        const QString name = form.partnerTable()->fieldByName(u"Name"_s).text();
        const QString before = edit->text();
        edit->setFocus();
        // End moves the cursor behind the text and drops any selection, so the key appends instead
        // of replacing. The final comparison relies on that.
        QTest::keyClick(edit, Qt::Key_End);

        QElapsedTimer timer;
        timer.start();
        QTest::keyClick(edit, Qt::Key_X, Qt::NoModifier);
        typing.push_back(ms(timer));
        QToolButton* post = navigator->button(RecordNavigator::Post);
        // A click on a disabled button does nothing and would be recorded as a very quick post.
        if (!post->isEnabled())
            return failure(u"Post is not available after typing into DBEdit3"_s);
        timer.restart();
        QTest::mouseClick(post, Qt::LeftButton);
        // Inside the timed span, so work the click leaves in the event queue counts towards the
        // post.
        QCoreApplication::processEvents();
        posts.push_back(ms(timer));

        const QString stored
                = SqlConnection(TableFile::path(form.partnerTable()->folder()))
                          .column(u"SELECT ContactName FROM Pellora WHERE Name = ?"_s, {name})
                          .value(0)
                          .toString();
        // Key_X without Shift types a small x, so "Anna" must be stored as "Annax". A later round
        // on the same row then expects "Annaxx".
        if (stored != before + u'x')
            failure(u"the post did not store the contact name (found '%1')"_s.arg(stored));
    }

    void deleteOne(TQuorvaneForm& form, std::vector<double>& deletes)
    {
        selectMiddleRow(form);
        auto* navigator = form.findChild<RecordNavigator*>(u"DBAdvNavigator1"_s);
        if (!navigator)
            return failure(u"the window lacks DBAdvNavigator1"_s);
        // Folder, name and row count are taken before the click, since the deleted partner can no
        // longer be the current record afterwards.
        const QString folder = form.partnerTable()->folder();
        const QString name = form.partnerTable()->fieldByName(u"Name"_s).text();
        const int partners = countRows(folder);
        QToolButton* remove = navigator->button(RecordNavigator::Delete);
        if (!remove->isEnabled())
            return failure(u"Delete is not available"_s);

        QElapsedTimer timer;
        timer.start();
        // The question comes up during this click and is answered by the responder set in run(),
        // so the time includes the question but no waiting for a user.
        QTest::mouseClick(remove, Qt::LeftButton);
        QCoreApplication::processEvents();
        deletes.push_back(ms(timer));

        const int left = SqlConnection(TableFile::path(folder))
                                 .column(u"SELECT COUNT(*) FROM Pellora WHERE Name = ?"_s, {name})
                                 .value(0)
                                 .toInt();
        // Checks both that the name is gone and that the table shrank by exactly one, from 10,000
        // to 9,999 for example, so removing extra rows fails too.
        if (left != 0 || countRows(folder) != partners - 1)
            failure(u"the delete did not remove '%1'"_s.arg(name));
    }

    static int countRows(const QString& folder)
    {
        return SqlConnection(TableFile::path(folder))
                .column(u"SELECT COUNT(*) FROM Pellora"_s)
                .value(0)
                .toInt();
    }

    // Runs the GUI thread's events until done() holds or limitMs has passed.
    static bool waitUntil(const std::function<bool()>& done, qint64 limitMs)
    {
        // The condition is tested before any events run, so one that already holds returns true at
        // once. The limit is looked at between batches of events, so a long handler can overrun
        // it.
        QElapsedTimer timer;
        timer.start();
        while (!done()) {
            if (timer.elapsed() > limitMs)
                return false;
            // The 10 ms timer wakes this at least that often.
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        }
        return true;
    }

    static double ms(const QElapsedTimer& timer) { return double(timer.nsecsElapsed()) / 1e6; }

    static double median(std::vector<double> samples)
    {
        // The samples come by value, so sorting leaves the caller's order alone. An even count
        // takes the upper of the two middle values: 10, 20, 30, 40 gives 30.
        std::sort(samples.begin(), samples.end());
        return samples.empty() ? 0.0 : samples[samples.size() / 2];
    }

    void report(const QString& key, const QString& what, const std::vector<double>& samples,
                int goalMs)
    {
        // With no samples the keys are left out of the results instead of being written as 0, and
        // max_element below always has something to point at.
        if (samples.empty())
            return;
        QString each;
        for (const double sample : samples)
            each += QString::number(sample, 'f', 1) + u" "_s;
        // A goal of 0 prints no goal, as for typing. The temporary behind qPrintable lives until
        // the printf statement ends, so its pointer stays valid for the call.
        std::printf("%s: median %.1f ms (each: %sms)%s\n", qUtf8Printable(what), median(samples),
                    qUtf8Printable(each),
                    goalMs > 0 ? qPrintable(u" (goal: at most %1 ms)"_s.arg(goalMs)) : "");
        result(key + u"_ms"_s, median(samples));
        result(key + u"_max_ms"_s, *std::max_element(samples.begin(), samples.end()));
    }

    // Written at once, so that a program stopped from outside leaves what it had measured.
    void result(const QString& key, double value, const char* format = "%.1f")
    {
        if (options_.resultsFile.isEmpty())
            return;
        QFile file(options_.resultsFile);
        // The format must suit a double, which is why counts are passed with "%.0f" and not "%d".
        const QByteArray line
                = key.toUtf8() + '=' + QString::asprintf(format, value).toUtf8() + '\n';
        // A failed or short write is printed but not counted. Calling failure() here would
        // recurse, since failure() itself calls result().
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append) || file.write(line) != line.size())
            std::printf("FAILED: cannot write %s\n", qUtf8Printable(options_.resultsFile));
    }

    void failure(const QString& message)
    {
        ++failures_;
        std::printf("FAILED: %s\n", qUtf8Printable(message));
        // Writes the running total, so two failures leave failure=1 and failure=2, and the last
        // such line is the final count. The message text goes to standard output alone.
        result(u"failure"_s, failures_, "%.0f");
    }

    Options options_;
    // Its timer starts with the bench and also wakes waitUntil, which could otherwise sleep past
    // its limit when no other event arrives.
    StallWatch stalls_;
    QStringList unexpectedBoxes_;
    int failures_ = 0;
};

// Fills options from left to right, a repeated option replacing the earlier value. False means the
// caller should show the usage line.
bool parse(const QStringList& arguments, Options& options)
{
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& arg = arguments.at(i);
        // An option that stands last without its value matches no branch below and is refused.
        const bool hasValue = i + 1 < arguments.size();
        bool numeric = true;
        // Paths are made absolute here because startWindow changes the current folder, after which
        // a relative path would lead somewhere else.
        if (arg == u"--startup"_s && hasValue)
            options.startupFolder = QDir(arguments.at(++i)).absolutePath();
        else if (arg == u"--run"_s && hasValue)
            options.runFolder = QDir(arguments.at(++i)).absolutePath();
        else if (arg == u"--results"_s && hasValue)
            options.resultsFile = QDir(arguments.at(++i)).absolutePath();
        else if (arg == u"--rounds"_s && hasValue)
            options.rounds = arguments.at(++i).toInt(&numeric);
        else if (arg == u"--limit-seconds"_s && hasValue)
            options.limitSeconds = arguments.at(++i).toInt(&numeric);
        else
            return false;
        // Refuses "--rounds abc" through numeric and "--rounds 0" through the range. Folder
        // options leave numeric true, and the defaults pass the range test.
        if (!numeric || options.rounds < 1 || options.limitSeconds < 1)
            return false;
    }
    // At least one phase must have been asked for.
    return !options.startupFolder.isEmpty() || !options.runFolder.isEmpty();
}

} // namespace

int main(int argc, char** argv)
{
    // QApplication chooses its platform plugin when constructed, so this has to come first. A
    // value already in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Each phase's figures show as soon as they are measured, also when the output is a pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    Options options;
    if (!parse(QCoreApplication::arguments(), options)) {
        std::fprintf(
                stderr,
                "usage: scale_window [--startup DIR] [--run DIR] [--results FILE] [--rounds N] "
                "[--limit-seconds S]\n");
        // Wrong usage gives 2, apart from the 1 of a failed or interrupted measurement.
        return 2;
    }
    // Stays 1 if an exception ends the bench before run() returns a code.
    int exitCode = 1;
    // Inside the event loop, as the program runs: deferred deletions and queued calls behave
    // as they do for a user.
    QTimer::singleShot(0, &app, [&] {
        try {
            // The bench is a temporary, destroyed at the end of this statement, so its timer and
            // windows are gone before the loop is told to stop. An exception is caught here
            // because Qt does not support letting one pass through its event loop.
            exitCode = WindowBench(options).run();
        } catch (const std::exception& error) {
            std::printf("FAILED: %s\n", error.what());
        }
        // Ends the event loop; the 0 is dropped, and main returns exitCode instead.
        QCoreApplication::exit(0);
    });
    app.exec();
    return exitCode;
}
