// follow_bench: how fast and how smoothly the main window shows what another program commits to
// a large table, offscreen.
//
//   follow_bench [--partners N] [--rounds R] [--tool PATH]
//
// Makes a table of N partners (default 5000) in a temporary folder and opens the window on it
// with an edit under way (a contact name typed into the partner in the middle of the list).
// Each round another connection (another program, as far as the window can tell) commits three
// changes in turn: a LastFound stamp on the partner under edit, a new partner, and a deleted one.
// For each the time from the commit until the window shows it is measured, with the longest gap
// between the ticks of a 10 ms timer on the GUI thread meanwhile (the longest a key pressed then
// would wait). The baseline, measured in the same run, is a whole reload of the list as the
// window's own Refresh does it. Every round also checks that the typed text stayed, the edit is
// still under way and the selected partner is still selected; a failed check ends with status 1.
// With --tool, the program quorvane-cli at PATH also changes the phone of the partner under edit
// each round (import --update of a one-line file, run as a process of its own), timed from its
// start until the editor shows the new phone beside the typed contact, with the tool's own time.
#include "store/history/TableSetup.h"
#include "store/table/PartnerTable.h"
#include "store/table/SqlConnection.h"
#include "store/table/SqlTransaction.h"
#include "store/table/TableFile.h"
#include "ui/QuorvaneUnit.h"
#include "widgets/ColumnListBox.h"
#include "widgets/DBText.h"
#include "widgets/Dialogs.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using namespace Quorvane;

using namespace Qt::StringLiterals;

namespace {

// The longest gap between two ticks of a 10 ms timer on the GUI thread; a gap still open
// counts too.
class StallWatch
{
public:
    StallWatch()
    {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] {
            longest_ = std::max(longest_, sinceTick_.nsecsElapsed());
            sinceTick_.restart();
        });
        sinceTick_.start();
        timer_.start();
    }
    void reset()
    {
        longest_ = 0;
        sinceTick_.restart();
    }
    double longestMs() const { return double(std::max(longest_, sinceTick_.nsecsElapsed())) / 1e6; }

private:
    QTimer timer_;
    QElapsedTimer sinceTick_;
    qint64 longest_ = 0;
};

double ms(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

bool waitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    return QTest::qWaitFor(condition, timeoutMs);
}

struct Measured {
    std::vector<double> shown; // ms from the commit until the window shows it
    std::vector<double> stall; // longest GUI-thread gap meanwhile
};

class FollowBench
{
public:
    FollowBench(int partners, int rounds, QString tool)
        : partners_(partners)
        , rounds_(rounds)
        , tool_(std::move(tool))
    {
    }

    int run()
    {
        if (!folder_.isValid() || !QDir::setCurrent(folder_.path()))
            return fail("cannot make a temporary folder");
        makeTable();
        Dialogs::setResponderForTests([this](const Dialogs::Shown& box) {
            std::printf("NOTE: message box: %s\n", qUtf8Printable(box.text));
            ++failures_;
            return QMessageBox::Cancel;
        });
        form_ = std::make_unique<TQuorvaneForm>();
        form_->show();
        QApplication::setActiveWindow(form_.get());
        list_ = form_->findChild<ColumnListBox*>(u"ColumnListBox1"_s);
        contact_ = form_->findChild<QLineEdit*>(u"DBEdit3"_s);
        phone_ = form_->findChild<QLineEdit*>(u"DBEdit6"_s);
        lastFound_ = form_->findChild<DBText*>(u"DBText2"_s);
        if (!list_ || !contact_ || !phone_ || !lastFound_)
            return fail("the window lacks its list or editor");
        if (!waitUntil([&] { return list_->count() == partners_ && form_->isWindowActivated(); },
                       600'000))
            return fail("the list did not fill");

        std::printf("-- another program's changes shown by the window, %d partners, %d rounds\n",
                    partners_, rounds_);
        const double baseline = reloadBaseline();
        std::printf("baseline, a whole reload of the list (Refresh): %.1f ms\n", baseline);

        startEdit();
        Measured stamp, added, deleted, byTool;
        std::vector<double> toolOwn;
        for (int round = 0; round < rounds_; ++round) {
            measure(
                    stamp, [&] { commitStamp(round); },
                    [&] { return !lastFound_->text().isEmpty() && lastFound_->text() != before_; });
            const int count = list_->count();
            measure(
                    added, [&] { commitNewPartner(round); },
                    [&] { return list_->count() == count + 1; });
            measure(
                    deleted, [&] { commitDelete(round); }, [&] { return list_->count() == count; });
            if (!tool_.isEmpty())
                measureTool(round, byTool, toolOwn);
            checkEditKept(round);
        }
        report("a LastFound stamp on the partner under edit", stamp, baseline);
        report("a partner added", added, baseline);
        report("a partner deleted", deleted, baseline);
        if (!tool_.isEmpty())
            std::printf("a phone changed by quorvane-cli import --update: shown %.0f ms after the "
                        "tool started (the tool's own run: %.0f ms), longest GUI-thread stall "
                        "%.1f ms\n",
                        median(byTool.shown), median(toolOwn), median(byTool.stall));
        std::printf("edit kept through every change: %s\n", failures_ == 0 ? "yes" : "no");
        form_.reset();
        Dialogs::setResponderForTests({});
        return failures_ == 0 ? 0 : 1;
    }

private:
    int fail(const char* what)
    {
        std::printf("NOTE: %s\n", what);
        return 1;
    }

    void makeTable()
    {
        TableSetup::create(folder_.path());
        SqlConnection connection(TableFile::path(folder_.path()));
        SqlTransaction transaction(connection);
        for (int i = 0; i < partners_; ++i)
            connection.exec(u"INSERT INTO Pellora (Name, URL, ShortCheck) VALUES (?, ?, ?)"_s,
                            {name(i), u"p%1.localhost/links"_s.arg(i), u"Me Example"_s});
        transaction.commit();
    }
    // Names in an order unrelated to their numbers, as a real list's.
    static QString name(int i)
    {
        return u"%1 partner %2"_s.arg(quint32(i) * 2654435761u, 8, 16, QChar(u'0')).arg(i);
    }

    // The window's Refresh reads the order again and fills the list anew.
    double reloadBaseline()
    {
        std::vector<double> times;
        for (int round = 0; round < std::max(rounds_, 3); ++round) {
            QElapsedTimer timer;
            timer.start();
            form_->partnerTable()->refresh();
            form_->FillPartnerList();
            QApplication::processEvents();
            times.push_back(ms(timer));
        }
        return median(times);
    }

    void startEdit()
    {
        const int middle = list_->count() / 2;
        list_->setCurrentRow(middle);
        QTest::mouseClick(list_->viewport(), Qt::LeftButton, {},
                          list_->visualItemRect(list_->item(middle)).center());
        selected_ = list_->rowText(list_->currentRow());
        QTest::mouseClick(contact_, Qt::LeftButton);
        QTest::keyClicks(contact_, u"Ann typed this"_s);
        typed_ = contact_->text();
    }

    void measure(Measured& into, const std::function<void()>& commit,
                 const std::function<bool()>& shown)
    {
        before_ = lastFound_->text();
        stalls_.reset();
        QElapsedTimer timer;
        timer.start();
        commit();
        if (!waitUntil(shown, 10'000)) {
            std::printf("NOTE: a change was not shown within 10 s\n");
            ++failures_;
            return;
        }
        into.shown.push_back(ms(timer));
        into.stall.push_back(stalls_.longestMs());
    }

    void other(const QString& sql, const QVariantList& values)
    {
        SqlConnection connection(TableFile::path(folder_.path()));
        connection.exec(sql, values);
    }
    void commitStamp(int round)
    {
        other(u"UPDATE Pellora SET LastFound = ? WHERE Name = ?"_s,
              {QDate(2026, 1, 1).addDays(round).toString(Qt::ISODate), selected_});
    }
    void commitNewPartner(int round)
    {
        other(u"INSERT INTO Pellora (Name, URL, ShortCheck) VALUES (?, 'n.localhost/', 'x')"_s,
              {u"0000 new partner %1"_s.arg(round)});
    }
    void commitDelete(int round)
    {
        other(u"DELETE FROM Pellora WHERE Name = ?"_s, {u"0000 new partner %1"_s.arg(round)});
    }

    // The tool changes the phone of the partner under edit, a field the user left alone.
    void measureTool(int round, Measured& into, std::vector<double>& own)
    {
        const QString& partner = selected_;
        const QString phone = u"555 %1"_s.arg(round, 4, 10, QChar(u'0'));
        QFile csv(folder_.filePath(u"update.csv"_s));
        if (!csv.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            std::printf("NOTE: cannot write the tool's file\n");
            ++failures_;
            return;
        }
        csv.write("Name,ContactPhone\n\"" + partner.toUtf8() + "\"," + phone.toUtf8() + "\n");
        csv.close();
        QProcess process;
        process.setWorkingDirectory(folder_.path());
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        stalls_.reset();
        QElapsedTimer timer;
        timer.start();
        process.start(tool_, {u"import"_s, u"--update"_s, u"update.csv"_s});
        // The window's event loop goes on while the tool runs: it may show the change before
        // the tool has ended.
        if (!waitUntil([&] { return process.state() == QProcess::NotRunning; }, 60'000)
            || process.exitCode() != 0) {
            std::printf("NOTE: quorvane-cli import --update failed\n");
            ++failures_;
            return;
        }
        own.push_back(ms(timer));
        const bool shown = waitUntil([&] { return phone_->text() == phone; }, 10'000);
        if (!shown) {
            std::printf("NOTE: the tool's change was not shown within 10 s\n");
            ++failures_;
            return;
        }
        into.shown.push_back(ms(timer));
        into.stall.push_back(stalls_.longestMs());
    }

    void checkEditKept(int round)
    {
        const bool kept = contact_->text() == typed_ && form_->partnerTable()->isEditing()
                && list_->currentRow() >= 0 && list_->rowText(list_->currentRow()) == selected_;
        if (!kept) {
            std::printf("NOTE: round %d lost the edit or the selection\n", round + 1);
            ++failures_;
        }
    }

    void report(const char* what, const Measured& measured, double baseline)
    {
        const double shown = median(measured.shown);
        const double stall = median(measured.stall);
        std::printf("%s: shown after %.0f ms (median; the poll asks every 250 ms), longest "
                    "GUI-thread stall %.1f ms = %.2f x the whole reload\n",
                    what, shown, stall, baseline > 0 ? stall / baseline : 0.0);
    }

    int partners_;
    int rounds_;
    QString tool_;
    QTemporaryDir folder_;
    std::unique_ptr<TQuorvaneForm> form_;
    ColumnListBox* list_ = nullptr;
    QLineEdit* contact_ = nullptr;
    QLineEdit* phone_ = nullptr;
    DBText* lastFound_ = nullptr;
    QString selected_;
    QString typed_;
    QString before_;
    StallWatch stalls_;
    int failures_ = 0;
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int partners = 5000;
    int rounds = 5;
    QString tool;
    const QStringList arguments = QApplication::arguments();
    for (int i = 1; i + 1 < arguments.size(); i += 2) {
        if (arguments.at(i) == u"--tool"_s) {
            tool = QFileInfo(arguments.at(i + 1)).absoluteFilePath(); // the bench leaves its folder
            continue;
        }
        bool ok = false;
        const int value = arguments.at(i + 1).toInt(&ok);
        if (!ok || value < 1) {
            std::fprintf(stderr, "usage: follow_bench [--partners N] [--rounds R] [--tool PATH]\n");
            return 2;
        }
        if (arguments.at(i) == u"--partners"_s)
            partners = value;
        else if (arguments.at(i) == u"--rounds"_s)
            rounds = value;
    }
    return FollowBench(partners, rounds, tool).run();
}
