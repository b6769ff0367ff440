#include "fixtures/LoopbackHttpServer.h"
#include "store/settings/AgreementSettings.h"
#include "store/settings/HistorySettings.h"
#include "store/settings/Settings.h"
#include "support/FormFixture.h"
#include "support/TableSql.h"
#include "support/Waits.h"
#include "ui/QuorvaneUnit.h"
#include "ui/SettingsDialog.h"
#include "ui/StatusImages.h"
#include "widgets/ColumnListBox.h"
#include "widgets/HtmlButton.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTextDocument>
#include <sys/stat.h>

using namespace Quorvane;

using namespace Qt::StringLiterals;

// The window's settings dialog, reached by a key, and the check run that reads what it saved.
namespace {
const QByteArray kLinkPage = "<html><body><p>Partner of <a href=\"http://me.localhost/\">Me "
                             "Example</a></p></body></html>";
const QByteArray kClassicAgent = "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT\r\n";

class WindowSettings : public FormFixture
{
protected:
    void SetUp() override
    {
        FormFixture::SetUp();
        // A site that turns the classic user agent away and serves every other one.
        server.respond("/walled", [](const QByteArray& request) {
            return request.contains(kClassicAgent) ? LoopbackHttpServer::status("403 Forbidden")
                                                   : LoopbackHttpServer::page(kLinkPage);
        });
        TableSql::addPartner(folder.path(), u"walled"_s,
                             QString::fromUtf8(server.partnerField("/walled")), u"Me Example"_s);
    }

    SettingsDialog* openSettings(const QKeySequence& key)
    {
        QTest::keySequence(form.get(), key);
        SettingsDialog* dialog = nullptr;
        [&] {
            QV_TRY_VERIFY((dialog = form->findChild<SettingsDialog*>()) && dialog->isVisible(),
                          5000);
        }();
        return dialog;
    }

    template <typename T>
    T* in(SettingsDialog* dialog, const QString& name)
    {
        T* found = dialog->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }

    void replaceText(QWidget* edit, const QString& text)
    {
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }

    void clickOk(SettingsDialog* dialog)
    {
        QTest::mouseClick(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok),
                          Qt::LeftButton);
    }

    void checkAll()
    {
        QTest::mouseClick(child<HtmlButton>(u"HTMLButton18"_s), Qt::LeftButton);
        QV_TRY_COMPARE(child<QLabel>(u"Label14"_s)->text(), u"Done"_s, 30000);
        QV_TRY_VERIFY(!form->isRunPending(), 10000);
    }

    LoopbackHttpServer server;
};
} // namespace

TEST_F(WindowSettings, AUserAgentTypedInTheDialogGetsPastTheWall)
{
    start();
    checkAll();
    EXPECT_EQ(list()->imageIndex(0), 6);
    EXPECT_EQ(list()->item(0)->toolTip().section(u'\n', 0, 0),
              u"blocked by the server (403): it may refuse automated checks; try another user "
              u"agent"_s);

    SettingsDialog* dialog = openSettings(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    auto* agent = in<QComboBox>(dialog, u"userAgent"_s);
    EXPECT_EQ(agent->currentText(), u"Mozilla/4.0 (compatible; MSIE 6.0; Windows NT"_s);
    replaceText(agent->lineEdit(), u"LinkWatcher/2.0 (+https://me.localhost/bot)"_s);
    clickOk(dialog);
    QV_TRY_VERIFY(!dialog->isVisible(), 5000);

    EXPECT_EQ(Settings::load(folder.path()).userAgent,
              u"LinkWatcher/2.0 (+https://me.localhost/bot)"_s);
    checkAll();
    EXPECT_EQ(list()->imageIndex(0), 7);
    EXPECT_TRUE(server.requests().last().contains(
            "User-Agent: LinkWatcher/2.0 (+https://me.localhost/bot)\r\n"));
    EXPECT_TRUE(shown.isEmpty());
}

TEST_F(WindowSettings, AValueThatCannotBeUsedKeepsTheDialogAndWhatWasTyped)
{
    start();
    SettingsDialog* dialog = openSettings(QKeySequence(Qt::Key_F2));
    auto* headers = in<QPlainTextEdit>(dialog, u"headers"_s);
    headers->setFocus();
    QTest::keyClicks(headers, u"Accept-Language de"_s);
    auto* perHost = in<QSpinBox>(dialog, u"perHost"_s);
    replaceText(perHost, u"4"_s);

    clickOk(dialog);

    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(headers->toPlainText(), u"Accept-Language de"_s);
    EXPECT_TRUE(in<QLabel>(dialog, u"problems"_s)
                        ->text()
                        .contains(u"'Accept-Language de' is not a header line"_s));
    EXPECT_FALSE(QFile::exists(Settings::path(folder.path())));

    headers->setFocus();
    // The colon goes before the blank: "Accept-Language: de".
    QTest::keyClick(headers, Qt::Key_End);
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(headers, Qt::Key_Left);
    QTest::keyClicks(headers, u":"_s);
    clickOk(dialog);

    QV_TRY_VERIFY(!dialog->isVisible(), 5000);
    const ClientSettings saved = Settings::load(folder.path());
    EXPECT_EQ(saved.headers, QStringList{u"Accept-Language: de"_s});
    EXPECT_EQ(saved.connectionsPerHost, 4);
}

TEST_F(WindowSettings, TheProxyPasswordIsNeverShownAndItsFileIsPrivate)
{
    start();
    SettingsDialog* dialog = openSettings(QKeySequence(Qt::Key_F2));
    auto* proxy = in<QComboBox>(dialog, u"proxy"_s);
    auto* address = in<QLineEdit>(dialog, u"proxyUrl"_s);
    auto* password = in<QLineEdit>(dialog, u"proxyPassword"_s);
    EXPECT_FALSE(address->isEnabled());
    proxy->setFocus();
    QTest::keyClick(proxy, Qt::Key_End); // "This proxy:"
    ASSERT_TRUE(address->isEnabled());
    replaceText(address, u"http://proxy.example:3128"_s);
    replaceText(in<QLineEdit>(dialog, u"proxyUser"_s), u"alice"_s);
    replaceText(password, u"pr0xy-Secret"_s);

    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    EXPECT_NE(password->displayText(), u"pr0xy-Secret"_s);
    clickOk(dialog);
    QV_TRY_VERIFY(!dialog->isVisible(), 5000);

    struct stat status { };
    ASSERT_EQ(::stat(QFile::encodeName(Settings::path(folder.path())).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, mode_t(0600));
    const ClientSettings saved = Settings::load(folder.path());
    EXPECT_EQ(saved.proxy, ClientSettings::Proxy::Given);
    EXPECT_EQ(saved.proxyUrl, u"http://proxy.example:3128"_s);
    EXPECT_EQ(saved.proxyPassword, u"pr0xy-Secret"_s);

    // Opened again, the dialog shows the settings as saved, the password as dots.
    SettingsDialog* again = openSettings(QKeySequence(Qt::Key_F2));
    EXPECT_NE(again, dialog);
    EXPECT_EQ(in<QLineEdit>(again, u"proxyUrl"_s)->text(), u"http://proxy.example:3128"_s);
    EXPECT_NE(in<QLineEdit>(again, u"proxyPassword"_s)->displayText(), u"pr0xy-Secret"_s);
}

TEST_F(WindowSettings, ASettingsFileThatCannotBeUsedStopsTheRunWithTheErrorBox)
{
    folder.writeFile(u"quorvane.ini"_s, "[client]\nhost_pause=forever\n");
    start();

    QTest::mouseClick(child<HtmlButton>(u"HTMLButton18"_s), Qt::LeftButton);

    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown.first().text.contains(u"quorvane.ini: host_pause: 'forever'"_s))
            << shown.first().text.toStdString();
    EXPECT_EQ(child<QLabel>(u"Label14"_s)->text(), u"Idle"_s);
    EXPECT_FALSE(form->isRunPending());
    EXPECT_TRUE(child<HtmlButton>(u"HTMLButton18"_s)->isEnabled());
    EXPECT_EQ(server.requestCount(), 0);
}

// My links pages typed into the dialog: an address that is not http stays with its error; once
// saved, Check All reads the page and every row shows how its trade stands beside its lights,
// as a mark drawn in the row, a line of its tooltip and words a screen reader reads.
// Pages built by scripts are the user's to decide in the dialog: the mode, the limit and the
// sandbox, chosen by keys, kept in quorvane.ini and shown again; a limit out of range is refused.
TEST_F(WindowSettings, TheRenderModeLimitAndSandboxAreChosenAndKept)
{
    start();
    SettingsDialog* dialog = openSettings(QKeySequence(Qt::Key_F2));
    auto* mode = in<QComboBox>(dialog, u"render"_s);
    EXPECT_EQ(mode->currentIndex(), 1); // where needed, the default
    mode->setFocus();
    QTest::keyClick(mode, Qt::Key_Up);
    EXPECT_EQ(mode->currentIndex(), 0);
    auto* limit = in<QAbstractSpinBox>(dialog, u"renderLimit"_s);
    replaceText(limit, u"301"_s);
    clickOk(dialog);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(in<QLabel>(dialog, u"problems"_s)->text().contains(u"render limit: \"301\""_s))
            << in<QLabel>(dialog, u"problems"_s)->text().toStdString();
    replaceText(limit, u"45"_s);
    in<QCheckBox>(dialog, u"renderWithoutSandbox"_s)->click();
    clickOk(dialog);
    QV_TRY_VERIFY(!dialog->isVisible(), 5000);

    const ClientSettings kept = Settings::read(folder.path()).client;
    EXPECT_EQ(kept.render, ClientSettings::Render::Never);
    EXPECT_EQ(kept.renderLimit, std::chrono::milliseconds(45000));
    EXPECT_TRUE(kept.renderWithoutSandbox);
    dialog = openSettings(QKeySequence(Qt::Key_F2));
    EXPECT_EQ(in<QComboBox>(dialog, u"render"_s)->currentIndex(), 0);
    EXPECT_TRUE(in<QCheckBox>(dialog, u"renderWithoutSandbox"_s)->isChecked());
}

// While QUORVANE_RENDER stands for the file's render mode, the dialog shows the file's, leaves it
// alone and says who decides: OK never writes the environment's mode into the file.
TEST_F(WindowSettings, TheEnvironmentsRenderModeIsNeverWrittenIntoTheFile)
{
    folder.writeFile(u"quorvane.ini"_s, "[client]\nrender=never\n");
    qputenv("QUORVANE_RENDER", "always");
    start();
    SettingsDialog* dialog = openSettings(QKeySequence(Qt::Key_F2));
    auto* mode = in<QComboBox>(dialog, u"render"_s);
    EXPECT_EQ(mode->currentIndex(), 0);
    EXPECT_FALSE(mode->isEnabled());
    EXPECT_TRUE(mode->toolTip().contains(u"QUORVANE_RENDER"_s));
    clickOk(dialog);
    QV_TRY_VERIFY(!dialog->isVisible(), 5000);
    qunsetenv("QUORVANE_RENDER");
    EXPECT_EQ(Settings::read(folder.path()).client.render, ClientSettings::Render::Never);
}

TEST_F(WindowSettings, MyLinksPagesTypedInTheDialogGiveEveryRowItsTradeMark)
{
    const QByteArray port = QByteArray::number(server.port());
    server.serve("/mine",
                 LoopbackHttpServer::page("<html><body><a href=\"http://acme.localhost:" + port
                                          + "/\">Acme</a> <a href=\"https://bolt.localhost/\">Bolt"
                                            "</a></body></html>"));
    server.serve("/acme", LoopbackHttpServer::page(kLinkPage));
    server.serve("/bolt", LoopbackHttpServer::page("<html><body>No link here</body></html>"));
    TableSql::addPartner(folder.path(), u"acme"_s,
                         QString::fromUtf8("acme.localhost:" + port + "/acme"), u"Me Example"_s);
    TableSql::addPartner(folder.path(), u"bolt"_s,
                         QString::fromUtf8("bolt.localhost:" + port + "/bolt"), u"Me Example"_s);
    start();

    SettingsDialog* dialog = openSettings(QKeySequence(Qt::Key_F2));
    auto* pages = in<QPlainTextEdit>(dialog, u"myPages"_s);
    pages->setFocus();
    QTest::keyClicks(pages, u"ftp://me.localhost/partners"_s);
    clickOk(dialog);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(in<QLabel>(dialog, u"problems"_s)
                        ->text()
                        .contains(u"my links pages: 'ftp://me.localhost/partners' is not an http "
                                  u"or https address"_s));
    const QString mine = u"http://localhost:%1/mine"_s.arg(server.port());
    replaceText(pages, mine);
    clickOk(dialog);
    QV_TRY_VERIFY(!dialog->isVisible(), 5000);
    EXPECT_EQ(Settings::read(folder.path()).myPages, QStringList{mine});

    checkAll();
    ASSERT_EQ(rows(), (QStringList{u"acme"_s, u"bolt"_s, u"walled"_s}));
    EXPECT_EQ(list()->markIndex(0), StatusImages::tradeMarkIndex(u"both"));
    EXPECT_EQ(list()->markIndex(1), StatusImages::tradeMarkIndex(u"only_mine"));
    EXPECT_EQ(list()->markIndex(2), StatusImages::tradeMarkIndex(u"unknown"));
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    const auto tooltipText = [this](int row) {
        QTextDocument document;
        document.setHtml(list()->item(row)->toolTip());
        return document.toPlainText();
    };
    EXPECT_EQ(tooltipText(0), u"Trade: you link to each other, since "_s + today);
    EXPECT_EQ(tooltipText(1), u"Trade: only you link to them, since "_s + today);
    EXPECT_TRUE(tooltipText(2).endsWith(u"\nTrade: not known: a page could not be read"_s))
            << tooltipText(2).toStdString();
    EXPECT_EQ(list()->accessibleRowText(1),
              u"bolt, minimum text not found, trade: only you link to them"_s);

    // The marks are drawn where the row shows them: right of the lights, in their colours.
    const QImage drawn = list()->viewport()->grab().toImage();
    const QRect firstRow = list()->visualItemRect(list()->item(0));
    const QRect secondRow = list()->visualItemRect(list()->item(1));
    const auto pixelsOf = [&](const QRect& row, QColor colour) {
        int count = 0;
        for (int y = row.top(); y <= row.bottom(); ++y)
            for (int x = row.left() + 44; x < row.left() + 56; ++x)
                count += drawn.pixelColor(x, y) == colour ? 1 : 0;
        return count;
    };
    EXPECT_GT(pixelsOf(firstRow, QColor(0x00, 0x80, 0x00)), 20);
    EXPECT_GT(pixelsOf(secondRow, QColor(0xC0, 0x00, 0x00)), 20);
    EXPECT_EQ(pixelsOf(firstRow, QColor(0xC0, 0x00, 0x00)), 0);

    // The next run begins with every row cleared, marks too.
    server.serve("/mine", LoopbackHttpServer::status("404 Not Found"));
    checkAll();
    EXPECT_EQ(list()->markIndex(0), StatusImages::tradeMarkIndex(u"unknown"));
}

TEST_F(WindowSettings, AnswerDaysTheCrawlersLookAndTheDaysKeptAreTypedSavedAndShownAgain)
{
    start();
    SettingsDialog* dialog = openSettings(QKeySequence(Qt::Key_F2));
    auto* answerDays = in<QSpinBox>(dialog, u"answerDays"_s);
    auto* keepDays = in<QSpinBox>(dialog, u"keepDays"_s);
    auto* look = in<QCheckBox>(dialog, u"crawlerLook"_s);
    // The defaults, as without a settings file.
    EXPECT_EQ(answerDays->value(), 14);
    EXPECT_EQ(keepDays->value(), 0);
    EXPECT_FALSE(look->isChecked());
    replaceText(answerDays, u"21"_s);
    replaceText(keepDays, u"400"_s);
    look->setFocus();
    QTest::keyClick(look, Qt::Key_Space);
    clickOk(dialog);
    QV_TRY_VERIFY(!dialog->isVisible(), 5000);

    EXPECT_EQ(AgreementSettings::answerDays(folder.path()), 21);
    EXPECT_EQ(HistorySettings::keepDays(folder.path()), 400);
    EXPECT_TRUE(Settings::load(folder.path()).crawlerLook);
    EXPECT_TRUE(Settings::read(folder.path()).problems.isEmpty());

    dialog = openSettings(QKeySequence(Qt::Key_F2));
    EXPECT_EQ(in<QSpinBox>(dialog, u"answerDays"_s)->value(), 21);
    EXPECT_EQ(in<QSpinBox>(dialog, u"keepDays"_s)->value(), 400);
    EXPECT_TRUE(in<QCheckBox>(dialog, u"crawlerLook"_s)->isChecked());
    // Unticked and saved again, the look is off in the file.
    QTest::keyClick(in<QCheckBox>(dialog, u"crawlerLook"_s), Qt::Key_Space);
    clickOk(dialog);
    QV_TRY_VERIFY(!dialog->isVisible(), 5000);
    EXPECT_FALSE(Settings::load(folder.path()).crawlerLook);
    EXPECT_EQ(AgreementSettings::answerDays(folder.path()), 21);
}

namespace {
struct TypedNumber {
    const char* name;
    QString box;
    QString typed;
    QString problem;      // in the problems label; empty when the value is taken
    int savedPerHost = 2; // what is saved when taken
    qint64 savedPauseMs = 0;
};

void PrintTo(const TypedNumber& c, std::ostream* os)
{
    *os << c.name;
}

class TypedNumbers : public WindowSettings, public ::testing::WithParamInterface<TypedNumber>
{ };
} // namespace

// A number typed into the dialog is taken as typed or refused with a message; never changed.
TEST_P(TypedNumbers, AreTakenAsTypedOrRefusedWithAMessage)
{
    const TypedNumber& c = GetParam();
    start();
    SettingsDialog* dialog = openSettings(QKeySequence(Qt::Key_F2));
    auto* box = in<QAbstractSpinBox>(dialog, c.box);
    replaceText(box, c.typed);
    clickOk(dialog);
    if (c.problem.isEmpty()) {
        QV_TRY_VERIFY(!dialog->isVisible(), 5000);
        const ClientSettings saved = Settings::load(folder.path());
        EXPECT_EQ(saved.connectionsPerHost, c.savedPerHost);
        EXPECT_EQ(saved.hostPause.count(), c.savedPauseMs);
        return;
    }
    EXPECT_TRUE(dialog->isVisible());
    const QString problems = in<QLabel>(dialog, u"problems"_s)->text();
    EXPECT_TRUE(problems.contains(c.problem)) << problems.toStdString();
    EXPECT_TRUE(box->text().startsWith(c.typed)) << box->text().toStdString();
    EXPECT_FALSE(QFile::exists(Settings::path(folder.path())));
}

INSTANTIATE_TEST_SUITE_P(
        Cases, TypedNumbers,
        ::testing::Values(
                TypedNumber{"NegativeConnections", u"perHost"_s, u"-3"_s,
                            u"connections per host: \"-3\" is not a whole number from 1 to"_s},
                TypedNumber{"TooManyConnections", u"perHost"_s, u"99"_s,
                            u"connections per host: \"99\" is not a whole number from 1 to"_s},
                TypedNumber{"OneConnection", u"perHost"_s, u"1"_s, {}, 1, 0},
                TypedNumber{"PauseWithAComma", u"hostPause"_s, u"0,5"_s, {}, 2, 500},
                TypedNumber{"PauseWithAPoint", u"hostPause"_s, u"0.25"_s, {}, 2, 250},
                TypedNumber{"PauseNotANumber", u"hostPause"_s, u"abc"_s,
                            u"pause per host: \"abc\" is not a number of seconds"_s},
                TypedNumber{"NoAnswerDays", u"answerDays"_s, u"0"_s,
                            u"request unanswered after: \"0\" is not a whole number of days from "
                            u"1 to 365"_s},
                TypedNumber{"TooManyAnswerDays", u"answerDays"_s, u"400"_s,
                            u"request unanswered after: \"400\" is not a whole number of days"_s},
                TypedNumber{"AnswerDaysNotANumber", u"answerDays"_s, u"2w"_s,
                            u"request unanswered after: \"2w\" is not a whole number"_s},
                TypedNumber{"NegativeKeepDays", u"keepDays"_s, u"-1"_s,
                            u"keep checks for: \"-1\" is not a whole number of days from 0 to "
                            u"36500"_s},
                TypedNumber{"TooManyKeepDays", u"keepDays"_s, u"99999"_s,
                            u"keep checks for: \"99999\" is not a whole number of days"_s}),
        [](const auto& row) { return std::string(row.param.name); });

TEST_F(WindowSettings, TheDatabaseAddressIsKeptWithoutAPasswordAndShownAgain)
{
    start();
    SettingsDialog* dialog = openSettings(QKeySequence(Qt::Key_F2));
    auto* database = in<QLineEdit>(dialog, u"database"_s);
    ASSERT_TRUE(database->isEnabled());
    EXPECT_EQ(database->text(), QString());
    replaceText(database, u"postgresql://ann:hunter2@db.localhost/links"_s);
    clickOk(dialog);
    // Refused, what was typed kept, nothing written.
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(database->text(), u"postgresql://ann:hunter2@db.localhost/links"_s);
    EXPECT_TRUE(in<QLabel>(dialog, u"problems"_s)->text().contains(u"~/.pgpass"_s));
    EXPECT_FALSE(QFile::exists(Settings::path(folder.path())));

    replaceText(database, u"postgresql://ann@db.localhost:5433/links?sslmode=require"_s);
    clickOk(dialog);
    QV_TRY_VERIFY(!dialog->isVisible(), 5000);
    EXPECT_EQ(Settings::databaseAddress(folder.path()),
              u"postgresql://ann@db.localhost:5433/links?sslmode=require"_s);
    EXPECT_FALSE(folder.readFile(u"quorvane.ini"_s).contains("hunter2"));

    SettingsDialog* again = openSettings(QKeySequence(Qt::Key_F2));
    EXPECT_EQ(in<QLineEdit>(again, u"database"_s)->text(),
              u"postgresql://ann@db.localhost:5433/links?sslmode=require"_s);
    replaceText(in<QLineEdit>(again, u"database"_s), QString());
    clickOk(again);
    QV_TRY_VERIFY(!again->isVisible(), 5000);
    EXPECT_EQ(Settings::databaseAddress(folder.path()), QString());
}

// Each underlined letter of the dialog leads to one field only, and Alt with it puts the focus
// there: two labels sharing a letter would make the second field unreachable by its key.
TEST_F(WindowSettings, EveryUnderlinedLetterLeadsToAFieldOfItsOwn)
{
    start();
    SettingsDialog* dialog = openSettings(QKeySequence(Qt::Key_F2));
    QMap<QChar, QString> owners;
    const auto note = [&](const QString& text, const QString& owner) {
        const qsizetype at = text.indexOf(u'&');
        if (at < 0 || at + 1 >= text.size())
            return;
        const QChar letter = text.at(at + 1).toLower();
        EXPECT_FALSE(owners.contains(letter))
                << "Alt+" << QString(letter).toStdString() << ": "
                << owners.value(letter).toStdString() << " and " << owner.toStdString();
        owners.insert(letter, owner);
    };
    for (const QLabel* label : dialog->findChildren<QLabel*>())
        if (label->buddy())
            note(label->text(), label->objectName());
    for (const QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
        note(button->text(), button->objectName());
    EXPECT_GE(owners.size(), 15);

    // The two that once shared a letter, each reached by its own key.
    dialog->activateWindow();
    QApplication::setActiveWindow(dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    QTest::keyClick(dialog, Qt::Key_M, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), in<QWidget>(dialog, u"renderLimit"_s));
    QTest::keyClick(dialog, Qt::Key_L, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), in<QWidget>(dialog, u"myPages"_s));
}
