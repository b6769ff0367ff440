/*
 * Opens the generated report in a real headless chromium and checks what the browser makes of it.
 * The fixture writes a page about the sample partners into the browser's temporary directory. Each
 * test then runs chromium on a file there and looks either at the dumped DOM, read back with
 * parseHtml and compared with the partner list, or at the pixels of a screenshot. The files live
 * in that temporary directory, so the browser object must outlive their use.
 */
#include "cli/HtmlReport.h"
#include "report/ReportDom.h"
#include "report/ReportSamples.h"
#include "support/QtPrinters.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace Quorvane;

namespace {

// The report as Debian's chromium shows it, headless, without a display and without a network:
// every address it would reach is sent to a proxy on the discard port, which refuses, and no
// host name resolves. The page has nothing to fetch, so it must render in full all the same.
class Chromium
{
public:
    Chromium()
    {
        program_ = QStandardPaths::findExecutable(u"chromium"_s);
        // The browser gets the caller's environment without the two display variables, so it finds
        // no desktop to draw on, and with home, config and cache inside the temporary directory,
        // so that the user's own settings stay out of the run.
        environment_ = QProcessEnvironment::systemEnvironment();
        environment_.remove(u"DISPLAY"_s);
        environment_.remove(u"WAYLAND_DISPLAY"_s);
        environment_.insert(u"HOME"_s, dir_.path());
        environment_.insert(u"XDG_CONFIG_HOME"_s, dir_.filePath(u"config"_s));
        environment_.insert(u"XDG_CACHE_HOME"_s, dir_.filePath(u"cache"_s));
    }

    bool installed() const { return !program_.isEmpty(); }
    QString path(const QString& name) const { return dir_.filePath(name); }

    // Runs chromium on the file with the given arguments; its standard output, or a failure.
    QByteArray run(const QString& file, const QStringList& arguments)
    {
        // Each run gets a new profile directory, profile1, profile2 and so on, so no state or
        // profile lock carries over from an earlier run. Chromium normally goes straight to
        // loopback addresses; the bypass list entry takes that exception away, so these too go to
        // the refusing proxy.
        QStringList all = {u"--headless"_s,
                           u"--no-sandbox"_s,
                           u"--disable-gpu"_s,
                           u"--disable-dev-shm-usage"_s,
                           u"--user-data-dir="_s + dir_.filePath(u"profile%1"_s.arg(++runs_)),
                           u"--no-first-run"_s,
                           u"--no-default-browser-check"_s,
                           u"--disable-extensions"_s,
                           u"--disable-background-networking"_s,
                           u"--disable-component-update"_s,
                           u"--disable-sync"_s,
                           u"--proxy-server=127.0.0.1:9"_s,
                           u"--proxy-bypass-list=<-loopback>"_s,
                           u"--host-resolver-rules=MAP * ~NOTFOUND"_s};
        all += arguments;
        all += QUrl::fromLocalFile(file).toString();

        QProcess process;
        process.setProcessEnvironment(environment_);
        process.setStandardErrorFile(QProcess::nullDevice());
        // Its own process group, so that on a timeout the browser goes with all its helpers.
        process.setChildProcessModifier([] { ::setpgid(0, 0); });
        process.start(program_, all);
        if (!process.waitForStarted(30000)) {
            ADD_FAILURE() << "chromium did not start: " << process.errorString().toStdString();
            return {};
        }
        if (!process.waitForFinished(120000)) {
            // Still running, so the group is still the browser's own.
            ::kill(-pid_t(process.processId()), SIGKILL);
            // Collects the killed process, so that the QProcess isn't destroyed while its child
            // still counts as running.
            process.waitForFinished(10000);
            ADD_FAILURE() << "chromium did not finish within two minutes";
            return {};
        }
        // These don't return early: after a bad exit the test is marked as failed, but the output
        // still goes back to the caller, whose own checks can then tell more.
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0);
        return process.readAllStandardOutput();
    }

private:
    QTemporaryDir dir_;
    QString program_;
    QProcessEnvironment environment_;
    int runs_ = 0;
};

// The hostile texts, and beside them a partner of each kind the page draws differently.
QList<ReportPartner> samplePartners()
{
    // The two inserts below put partners among the hostile ones, so there must be at least four
    // hostile texts: insert(3) needs three entries, and insert(5) needs five, one of which is the
    // partner just inserted.
    QList<ReportPartner> partners;
    for (const QString& text : hostileTexts())
        partners.append(partnerOfText(text));

    ReportPartner found;
    found.name = u"Steady Partner"_s;
    found.url = u"steady.example/links.html"_s;
    found.checked = true;
    found.code = StatusCode::BothFound;
    found.found = true;
    for (int i = 0; i < 40; ++i)
        found.recent.append(
                sampleCheck(i * 24, i % 9 == 4 ? std::nullopt : std::optional(true), u"timeout"_s));
    // Of checks 0 to 39 this keeps 10 to 39, with failed ones at 13, 22 and 31. The strip draws at
    // most 30 checks, and the test expects as many marks as there are entries in recent, so the
    // full 40 would fail it.
    found.recent = found.recent.mid(found.recent.size() - 30);
    partners.insert(3, found);

    ReportPartner lost;
    lost.name = u"Lost <Partner> & Co"_s;
    lost.url = u"lost.example"_s;
    lost.checked = true;
    lost.code = StatusCode::NeitherFound;
    lost.found = false;
    lost.newlyLost = true;
    lost.lostSince = sampleTime(48);
    lost.recent = {sampleCheck(0, true), sampleCheck(24, true), sampleCheck(48, false)};
    // Standing in the middle of the list, the newly lost partner has to be moved to the top by the
    // page, which the row order test then shows. That test also expects a newly lost count of 1,
    // so another such sample needs the number changed.
    partners.insert(5, lost);

    ReportPartner bad;
    bad.name = u"Tiny Page"_s;
    bad.url = u"tiny.example"_s;
    bad.checked = true;
    bad.code = StatusCode::BadUrl;
    bad.found = false;
    bad.recent = {sampleCheck(0, false)};
    partners.append(bad);

    ReportPartner fresh;
    fresh.name = u"Not Yet Checked"_s;
    fresh.url = u"new.example"_s;
    partners.append(fresh);
    return partners;
}

// Two passes keep the given order within each group: with only the second of A, B, C newly lost,
// the result is B, A, C. The test matches rows to partners by index, so this must follow the
// page's own rule.
QList<ReportPartner> inPageOrder(const QList<ReportPartner>& partners)
{
    QList<ReportPartner> order;
    for (const ReportPartner& partner : partners)
        if (partner.newlyLost)
            order.append(partner);
    for (const ReportPartner& partner : partners)
        if (!partner.newlyLost)
            order.append(partner);
    return order;
}

// Pixels within a small distance of a colour, for the colours of the lights.
int pixelsNear(const QImage& image, QColor colour)
{
    // Each channel may be off by 8. For the green 47, 158, 68 a pixel counts with red 39 to 55,
    // green 150 to 166 and blue 60 to 76.
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (std::abs(pixel.red() - colour.red()) <= 8
                && std::abs(pixel.green() - colour.green()) <= 8
                && std::abs(pixel.blue() - colour.blue()) <= 8)
                ++count;
        }
    return count;
}

class BrowserReport : public ::testing::Test
{
protected:
    // GoogleTest skips the test body after a fatal failure here, so no test runs without a browser
    // or a report file. The local QFile closes at the end of the function, which flushes the page
    // to disk before chromium reads it.
    void SetUp() override
    {
        // scripts/install-deps installs chromium; without it the page goes unchecked.
        ASSERT_TRUE(browser_.installed()) << "chromium is not installed";
        file_ = browser_.path(u"report.html"_s);
        QFile out(file_);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(HtmlReport::page(partners_, sampleTime(72)));
    }

    Chromium browser_;
    QList<ReportPartner> partners_ = samplePartners();
    QString file_;
};

} // namespace

// The document chromium built from the file: every row, in order, with every text as written.
TEST_F(BrowserReport, BuildsTheRowsWithTheTextsAsWritten)
{
    const QByteArray dom = browser_.run(file_, {u"--dump-dom"_s});
    ASSERT_FALSE(dom.isEmpty());
    const DomNode page = parseHtml(dom);

    const QList<ReportPartner> expected = inPageOrder(partners_);
    const QList<const DomNode*> rows = page.findAll(u"tr"_s, u"partner"_s);
    ASSERT_EQ(rows.size(), expected.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const ReportPartner& partner = expected[i];
        SCOPED_TRACE(partner.name.toStdString());
        EXPECT_EQ(rows[i]->attribute(u"data-name"_s), partner.name);
        const QList<const DomNode*> names = rows[i]->findAll(u"span"_s, u"name"_s);
        ASSERT_EQ(names.size(), 1);
        EXPECT_EQ(names.first()->textContent(), partner.name);
        const QList<const DomNode*> urls = rows[i]->findAll(u"span"_s, u"url"_s);
        ASSERT_EQ(urls.size(), 1);
        EXPECT_EQ(urls.first()->textContent(), partner.url);
        EXPECT_EQ(rows[i]->hasClass(u"newly-lost"_s), partner.newlyLost);
        const QList<const DomNode*> strips = rows[i]->findAll(u"svg"_s, u"strip"_s);
        ASSERT_EQ(strips.size(), 1);
        EXPECT_EQ(strips.first()->findAll(u"rect"_s, u"check"_s).size(), partner.recent.size());
    }

    // Nothing in the texts turned into an element.
    for (const QString& tag : {u"script"_s, u"img"_s, u"a"_s, u"iframe"_s})
        EXPECT_TRUE(page.findAll(tag).isEmpty()) << tag.toStdString();
    EXPECT_EQ(page.findAll(u"svg"_s, u"lights"_s).size(), expected.size());
    const DomNode* lost = page.byId(u"newly-lost-count"_s);
    ASSERT_NE(lost, nullptr);
    EXPECT_EQ(lost->textContent(), u"1"_s);
}

// The rendered page: drawn at the window's size, with the lights' green and red on it.
TEST_F(BrowserReport, DrawsTheLights)
{
    const QString shot = browser_.path(u"report.png"_s);
    browser_.run(file_,
                 {u"--screenshot="_s + shot, u"--window-size=1200,900"_s, u"--hide-scrollbars"_s});
    const QImage image(shot);
    ASSERT_FALSE(image.isNull()) << "no screenshot at " << shot.toStdString();
    EXPECT_EQ(image.size(), QSize(1200, 900));
    // Lower bounds rather than exact counts, so small changes in size or smoothing don't fail the
    // test, while a colour that is absent from the page does.
    EXPECT_GT(pixelsNear(image, QColor(0x2f, 0x9e, 0x44)), 100);
    EXPECT_GT(pixelsNear(image, QColor(0xd9, 0x34, 0x2b)), 100);
    EXPECT_GT(pixelsNear(image, QColor(0xe8, 0xa3, 0x17)), 20);
}

// A report of trades, as chromium builds it from the file: the summary counts the partners by
// balance, and each row's Trade cell says how its trade stands, since when and what changed,
// with a hostile name kept as text.
TEST_F(BrowserReport, ShowsHowEveryTradeStands)
{
    // For unknown the last known balance is both, which the fourth row must then report; otherwise
    // the known balance is the current one. The address is the name in lower case without spaces,
    // so the markup in Bolt's name goes into its address too.
    const auto trading = [](const QString& name, const QString& balance, int sinceHours) {
        ReportPartner partner;
        partner.name = name;
        partner.url = name.toLower().remove(u' ') + u".example/links"_s;
        partner.checked = true;
        partner.code = StatusCode::BothFound;
        partner.found = true;
        partner.recent = {sampleCheck(0, true), sampleCheck(24, true)};
        partner.balance = balance;
        partner.knownBalance = balance == u"unknown"_s ? u"both"_s : balance;
        partner.balanceSince = sampleTime(sinceHours);
        return partner;
    };
    QList<ReportPartner> partners
            = {trading(u"Acme"_s, u"only_mine"_s, 24), trading(u"Bolt <b>&"_s, u"both"_s, 0),
               trading(u"Cogs"_s, u"only_theirs"_s, 24), trading(u"Dials"_s, u"unknown"_s, 0),
               trading(u"Edges"_s, u"both"_s, 24)};
    partners[0].balanceBefore = u"both"_s;
    // This sixth partner has no balance. No tile counts it, since 2, 1, 1, 0 and 1 add up to the
    // five trading partners, and the loop over words stops before its row, whose Trade cell holds
    // just a dash.
    ReportPartner untraded;
    untraded.name = u"Never Checked"_s;
    partners.append(untraded);
    const QString file = browser_.path(u"trades.html"_s);
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(HtmlReport::page(partners, sampleTime(48)));
    // The file object stays in scope until the end of the test, so without this close the page
    // could still sit in its buffer when chromium opens the file.
    out.close();

    const DomNode page = parseHtml(browser_.run(file, {u"--dump-dom"_s}));
    const QList<std::pair<QString, QString>> counts = {{u"both"_s, u"2"_s},
                                                       {u"only_mine"_s, u"1"_s},
                                                       {u"only_theirs"_s, u"1"_s},
                                                       {u"neither"_s, u"0"_s},
                                                       {u"unknown"_s, u"1"_s}};
    for (const auto& [balance, count] : counts) {
        const DomNode* tile = page.byId(u"balance-%1-count"_s.arg(balance));
        ASSERT_NE(tile, nullptr) << balance.toStdString();
        EXPECT_EQ(tile->textContent(), count) << balance.toStdString();
    }
    const QList<const DomNode*> headings = page.findAll(u"th"_s);
    QStringList said;
    for (const DomNode* heading : headings)
        said.append(heading->textContent());
    EXPECT_EQ(said,
              (QStringList{u"Status"_s, u"Partner"_s, u"Verdict"_s, u"Link"_s, u"Trade"_s,
                           u"Record"_s, u"Last checks"_s}));

    const QList<const DomNode*> rows = page.findAll(u"tr"_s, u"partner"_s);
    ASSERT_EQ(rows.size(), partners.size());
    const QStringList words
            = {u"only you link to them"_s, u"you link to each other"_s, u"only they link to you"_s,
               u"not known: a page could not be read"_s, u"you link to each other"_s};
    for (qsizetype i = 0; i < words.size(); ++i) {
        SCOPED_TRACE(partners[i].name.toStdString());
        EXPECT_EQ(rows[i]->attribute(u"data-name"_s), partners[i].name);
        const QList<const DomNode*> cells = rows[i]->findAll(u"td"_s, u"trade"_s);
        ASSERT_EQ(cells.size(), 1);
        EXPECT_EQ(cells[0]->attribute(u"data-balance"_s), partners[i].balance);
        EXPECT_EQ(cells[0]->findAll(u"span"_s, u"balance"_s).value(0)->textContent(), words[i]);
    }
    EXPECT_TRUE(rows[0]->textContent().contains(u"Changed: balance both \u2192 only_mine"_s));
    EXPECT_TRUE(rows[3]->textContent().contains(u"last known: you link to each other"_s));
    EXPECT_EQ(rows[5]->findAll(u"td"_s, u"trade"_s).value(0)->textContent(), u"\u2014"_s);
    // The page uses no b element of its own, so one here would come from Bolt's name being read as
    // markup.
    EXPECT_TRUE(page.findAll(u"b"_s).isEmpty());
}
