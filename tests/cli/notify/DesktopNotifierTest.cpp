#include "cli/DesktopNotifier.h"
#include "notify/NotificationRecorder.h"
#include "notify/PrivateSessionBus.h"
#include "support/QtPrinters.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <cstdio>
#include <gtest/gtest.h>
#include <optional>

using namespace Quorvane;
using namespace Qt::StringLiterals;

namespace {

// Some tests need a second process: they start a copy of this binary that runs just that test,
// with this set in its environment, and there the test takes the copy's side.
const char* const kCopyRole = "QV_NOTIFY_TEST_COPY";
// How a copy reports what notify() said, on a line of its own.
const QString kSaidPrefix = u"notify said: "_s;

// Long enough for a loaded machine; the calls normally take milliseconds.
constexpr int kCopyTimeoutMs = 120000;

bool isCopy()
{
    return qEnvironmentVariableIsSet(kCopyRole);
}

void startCopy(QProcess& copy, QProcessEnvironment environment)
{
    environment.insert(QString::fromLatin1(kCopyRole), u"1"_s);
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    copy.setProcessEnvironment(environment);
    copy.setProcessChannelMode(QProcess::MergedChannels);
    copy.start(QCoreApplication::applicationFilePath(),
               {u"--gtest_filter=%1.%2"_s.arg(QString::fromUtf8(test->test_suite_name()),
                                              QString::fromUtf8(test->name()))});
}

// Waits for the copy to end and checks that the test passed there; returns what it printed.
QString finishCopy(QProcess& copy)
{
    const bool finished = copy.waitForFinished(kCopyTimeoutMs);
    const QString output = QString::fromLocal8Bit(copy.readAll());
    EXPECT_TRUE(finished) << copy.errorString().toStdString() << '\n' << output.toStdString();
    EXPECT_EQ(copy.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(copy.exitCode(), 0) << output.toStdString();
    return output;
}

// The test process's session bus is a private one, made the session bus before anything in the
// process asks Qt for it (Qt connects once per process).
class SessionBusEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        if (isCopy())
            return; // the copy is given its bus, or none
        bus_.emplace();
        // Without the private bus the tests fail; they must not reach the real desktop either.
        qputenv("DBUS_SESSION_BUS_ADDRESS",
                bus_->start() ? bus_->address().toLocal8Bit() : "unix:path=/dev/null/no-bus");
    }
    void TearDown() override { bus_.reset(); }

    static PrivateSessionBus* bus() { return bus_ ? &*bus_ : nullptr; }

private:
    static inline std::optional<PrivateSessionBus> bus_;
};

[[maybe_unused]] const auto* const kEnvironment
        = ::testing::AddGlobalTestEnvironment(new SessionBusEnvironment);

QStringList partners(int count)
{
    QStringList names;
    for (int i = 1; i <= count; ++i)
        names += u"Partner %1"_s.arg(i);
    return names;
}

class DesktopNotifierTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (isCopy())
            return;
        PrivateSessionBus* bus = SessionBusEnvironment::bus();
        ASSERT_TRUE(bus && !bus->address().isEmpty())
                << "no private session bus: " << (bus ? bus->error() : QString()).toStdString();
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
    }

    static QString busAddress() { return SessionBusEnvironment::bus()->address(); }
};

struct SentCase {
    const char* name;
    QStringList newlyLost;
    int failed;
    QString summary;
    QString body;
    QStringList changed = {};
    QList<std::pair<QString, QString>> trades = {};
};

void PrintTo(const SentCase& row, std::ostream* out)
{
    *out << row.name;
}

class DesktopNotifierSent : public DesktopNotifierTest,
                            public ::testing::WithParamInterface<SentCase>
{ };

const SentCase kSentCases[] = {
        {"OnePartner", {u"Partner A"_s}, 0, u"Link lost: Partner A"_s, u"Partner A"_s},
        // The summary is plain text; the body is markup, where the name must show as written.
        {"MarkupInName",
         {u"<b>Me & You</b>"_s},
         0,
         u"Link lost: <b>Me & You</b>"_s,
         u"&lt;b&gt;Me &amp; You&lt;/b&gt;"_s},
        // A name is one line: its line breaks and other control characters fold to spaces.
        {"LineBreaksInNames",
         {u"Two\nlines"_s, u"Tab\there\r\nand CR"_s},
         0,
         u"2 links lost"_s,
         u"Two lines\nTab here  and CR"_s},
        {"LineBreakInTheOnlyName",
         {u"Acme\u2028Widgets"_s},
         0,
         u"Link lost: Acme Widgets"_s,
         u"Acme Widgets"_s},
        {"SeveralAndOneFailed",
         {u"Alpha"_s, u"B&B"_s, u"Gamma"_s},
         1,
         u"3 links lost"_s,
         u"Alpha\nB&amp;B\nGamma\n1 page could not be checked"_s},
        {"OneAndSomeFailed",
         {u"Alpha"_s},
         4,
         u"Link lost: Alpha"_s,
         u"Alpha\n4 pages could not be checked"_s},
        {"TwentyAllNamed", partners(20), 0, u"20 links lost"_s, partners(20).join(u'\n')},
        {"TwentyThreeTheRestCounted", partners(23), 2, u"23 links lost"_s,
         partners(20).join(u'\n') + u"\nand 3 more\n2 pages could not be checked"_s},
        // Only the partners whose link changed are named, with what changed.
        {"OneChanged",
         {},
         0,
         u"Link changed: Acme"_s,
         u"Acme: anchor 'Blue Widgets' \u2192 'click &lt;here&gt;'"_s,
         {u"Acme: anchor 'Blue Widgets' \u2192 'click <here>'"_s}},
        {"LostAndChanged",
         {u"Gone Ltd"_s},
         0,
         u"Link lost: Gone Ltd"_s,
         u"Gone Ltd\nAcme: rel none \u2192 nofollow\nBeta: link gone"_s,
         {u"Acme: rel none \u2192 nofollow"_s, u"Beta: link gone"_s}},
        // A lost partner whose page is gone is told with the words that say so, once.
        {"LostPageGone",
         {u"Gone Ltd"_s},
         0,
         u"Link lost: Gone Ltd"_s,
         u"Gone Ltd: the page is gone: 404\nAcme: rel none \u2192 nofollow"_s,
         {u"Gone Ltd: the page is gone: 404"_s, u"Acme: rel none \u2192 nofollow"_s}},
        {"TwoChanged",
         {},
         1,
         u"2 links changed"_s,
         u"Acme: rel none \u2192 nofollow\nBeta: hidden no \u2192 display:none on <div>"_s.replace(
                 u"<div>"_s, u"&lt;div&gt;"_s)
                 + u"\n1 page could not be checked"_s,
         {u"Acme: rel none \u2192 nofollow"_s, u"Beta: hidden no \u2192 display:none on <div>"_s}},
        // A trade that changed is told in its own words; a lost partner's line is its trade's
        // when that changed too.
        {"OneTrade",
         {},
         0,
         u"Trade changed: B&B"_s,
         u"You no longer link to B&amp;B; B&amp;B still links to you"_s,
         {},
         {{u"B&B"_s, u"You no longer link to B&B; B&B still links to you"_s}}},
        {"LostWithItsTrade",
         {u"Acme"_s, u"Gone Ltd"_s},
         0,
         u"2 links lost"_s,
         u"Acme no longer links to you; you still link to Acme\nGone Ltd\nYou now link to Beta"_s,
         {},
         {{u"Acme"_s, u"Acme no longer links to you; you still link to Acme"_s},
          {u"Beta"_s, u"You now link to Beta"_s}}},
        {"TwoTrades",
         {},
         0,
         u"2 trades changed"_s,
         u"Acme now links to you; you still link to Acme\nYou now link to Beta"_s,
         {},
         {{u"Acme"_s, u"Acme now links to you; you still link to Acme"_s},
          {u"Beta"_s, u"You now link to Beta"_s}}},
};

TEST_P(DesktopNotifierSent, ReachesTheServiceAsOneNotify)
{
    const SentCase& c = GetParam();
    const NotificationRecorder recorder(busAddress());
    ASSERT_TRUE(recorder.isServing()) << recorder.error().toStdString();

    const RunNews news{c.newlyLost, c.failed, c.changed, c.trades};
    EXPECT_EQ(DesktopNotifier::summary(news), c.summary);
    EXPECT_EQ(DesktopNotifier::body(news), c.body);
    EXPECT_EQ(DesktopNotifier::notify(news), QString());

    // notify() waits for the service's answer, which comes after the call is recorded.
    const QList<RecordedNotification> sent = recorder.notifications();
    ASSERT_EQ(sent.size(), 1);
    const RecordedNotification& n = sent.constFirst();
    EXPECT_EQ(n.appName, u"Quorvane"_s);
    EXPECT_EQ(n.replacesId, 0u);
    EXPECT_EQ(n.appIcon, u"quorvane"_s);
    EXPECT_EQ(n.summary, c.summary);
    EXPECT_EQ(n.body, c.body);
    EXPECT_TRUE(n.actions.isEmpty());
    EXPECT_EQ(n.expireTimeout, -1);
    EXPECT_EQ(n.hints.value(u"desktop-entry"_s), QVariant(u"quorvane"_s));
    EXPECT_EQ(n.hints.value(u"category"_s), QVariant(u"network"_s));
    // The urgency must arrive as a byte: services ignore it in any other type.
    EXPECT_STREQ(n.hints.value(u"urgency"_s).metaType().name(),
                 QMetaType::fromType<uchar>().name());
    EXPECT_EQ(n.hints.value(u"urgency"_s).value<uchar>(), 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, DesktopNotifierSent, ::testing::ValuesIn(kSentCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(DesktopNotifierTest, NothingLostSendsNothing)
{
    const NotificationRecorder recorder(busAddress());
    ASSERT_TRUE(recorder.isServing()) << recorder.error().toStdString();

    for (const RunNews& quiet : {RunNews{}, RunNews{{}, 3}}) {
        EXPECT_FALSE(quiet.worthTelling());
        EXPECT_EQ(DesktopNotifier::notify(quiet), QString());
    }
    // A call made before this one would be recorded before it: the bus keeps one sender's
    // messages in order and notify() waits for each answer.
    EXPECT_EQ(DesktopNotifier::notify(RunNews{{u"Partner A"_s}, 0}), QString());
    const QList<RecordedNotification> sent = recorder.notifications();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.constFirst().summary, u"Link lost: Partner A"_s);
}

// The tool sends from a process of its own while a test waits for the notification.
TEST_F(DesktopNotifierTest, ReachesTheServiceFromAnotherProcess)
{
    const RunNews news{{u"Partner A"_s}, 2};
    if (isCopy()) {
        EXPECT_EQ(DesktopNotifier::notify(news), QString());
        return;
    }

    const NotificationRecorder recorder(busAddress());
    ASSERT_TRUE(recorder.isServing()) << recorder.error().toStdString();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, busAddress());
    QProcess copy;
    startCopy(copy, environment);
    EXPECT_TRUE(recorder.waitForNotifications(1, kCopyTimeoutMs));
    finishCopy(copy);

    const QList<RecordedNotification> sent = recorder.notifications();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.constFirst().summary, u"Link lost: Partner A"_s);
    EXPECT_EQ(sent.constFirst().body, u"Partner A\n2 pages could not be checked"_s);
}

// A service that is not there, refuses, or never answers: notify() returns, saying why.
struct RefusalCase {
    const char* name;
    std::optional<NotificationRecorder::Answer> answer; // none: no service on the bus
    QStringList said;                                   // what the reason mentions
};

void PrintTo(const RefusalCase& row, std::ostream* out)
{
    *out << row.name;
}

class DesktopNotifierRefused : public DesktopNotifierTest,
                               public ::testing::WithParamInterface<RefusalCase>
{ };

const RefusalCase kRefusalCases[] = {
        {"NoService",
         std::nullopt,
         {u"no notification service"_s, u"org.freedesktop.Notifications"_s}},
        {"ServiceError",
         NotificationRecorder::Answer::Error,
         {NotificationRecorder::kErrorMessage, NotificationRecorder::kErrorName}},
        {"ServiceSilent", NotificationRecorder::Answer::Nothing, {u"did not answer"_s}},
};

TEST_P(DesktopNotifierRefused, SaysWhy)
{
    const RefusalCase& c = GetParam();
    std::optional<NotificationRecorder> recorder;
    if (c.answer) {
        recorder.emplace(busAddress());
        ASSERT_TRUE(recorder->isServing()) << recorder->error().toStdString();
        recorder->answerWith(*c.answer);
    }

    const QString why = DesktopNotifier::notify(RunNews{{u"Partner A"_s}, 0});
    for (const QString& fragment : c.said)
        EXPECT_TRUE(why.contains(fragment))
                << why.toStdString() << " lacks " << fragment.toStdString();
    if (recorder) {
        EXPECT_EQ(recorder->notifications().size(), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DesktopNotifierRefused, ::testing::ValuesIn(kRefusalCases),
                         [](const auto& row) { return std::string(row.param.name); });

// Without a session bus Qt has no connection to make, which only a fresh process shows: the
// copy runs with the environment of the case and prints what notify() said there.
struct NoBusCase {
    const char* name;
    bool addressSet;
};

void PrintTo(const NoBusCase& row, std::ostream* out)
{
    *out << row.name;
}

class DesktopNotifierWithoutBus : public ::testing::TestWithParam<NoBusCase>
{ };

const NoBusCase kNoBusCases[] = {
        {"AddressOfNoSocket", true},
        {"NoAddress", false},
};

TEST_P(DesktopNotifierWithoutBus, SaysThereIsNoSessionBus)
{
    if (isCopy()) {
        const QString why = DesktopNotifier::notify(RunNews{{u"Partner A"_s}, 0});
        std::printf("\n%s%s\n", qPrintable(kSaidPrefix), qPrintable(why));
        std::fflush(stdout);
        EXPECT_FALSE(why.isEmpty());
        return;
    }

    const QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // libdbus looks for a session bus in the address, else in $XDG_RUNTIME_DIR/bus, else by
    // starting one for the X display: none of them may lead anywhere.
    environment.remove(u"XDG_RUNTIME_DIR"_s);
    environment.remove(u"DISPLAY"_s);
    environment.remove(u"DBUS_SESSION_BUS_ADDRESS"_s);
    if (GetParam().addressSet) {
        environment.insert(u"DBUS_SESSION_BUS_ADDRESS"_s,
                           u"unix:path=%1"_s.arg(dir.filePath(u"no-socket"_s)));
    }
    QProcess copy;
    startCopy(copy, environment);
    const QString output = finishCopy(copy);

    QString said;
    for (const QString& line : output.split(u'\n')) {
        if (line.startsWith(kSaidPrefix))
            said = line.mid(kSaidPrefix.size());
    }
    EXPECT_TRUE(said.startsWith(u"no session bus: "_s)) << output.toStdString();
    EXPECT_GT(said.size(), QStringView(u"no session bus: ").size()) << output.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, DesktopNotifierWithoutBus, ::testing::ValuesIn(kNoBusCases),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace
