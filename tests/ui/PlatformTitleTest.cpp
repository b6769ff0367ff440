#include "support/FormFixture.h"
#include "support/QtPrinters.h"
#include "support/TableSql.h"
#include "support/Waits.h"
#include "ui/ApplicationShell.h"
#include "widgets/HtmlButton.h"
#include "widgets/RecordNavigator.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>

using namespace Quorvane;

using namespace Qt::StringLiterals;

namespace {

// Windows and message boxes on a private X server, their titles read back from the window
// system (_NET_WM_NAME, what window managers show), not from the widgets.
class PlatformTitle : public FormFixture
{
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != u"xcb"_s)
            GTEST_SKIP() << "no X server: Xvfb is not installed";
        if (QStandardPaths::findExecutable(u"xprop"_s).isEmpty())
            GTEST_SKIP() << "xprop (x11-utils) is not installed";
        FormFixture::SetUp();
        ApplicationShell::setUpApplication();
    }

    static QString shownTitle(QWidget* window)
    {
        QProcess xprop;
        xprop.start(u"xprop"_s, {u"-id"_s, QString::number(window->winId()), u"_NET_WM_NAME"_s});
        if (!xprop.waitForFinished(20000))
            return u"(xprop did not answer)"_s;
        const QString output = QString::fromUtf8(xprop.readAllStandardOutput()).trimmed();
        static const QRegularExpression value(u"^_NET_WM_NAME\\(UTF8_STRING\\) = \"(.*)\"$"_s);
        const QRegularExpressionMatch match = value.match(output);
        return match.hasMatch() ? match.captured(1) : output;
    }

    // Does what opens a modal window, reads that window's title once it shows and closes it.
    QString titleOfModalOpenedBy(const std::function<void()>& open)
    {
        QString title;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || !modal->windowHandle() || !modal->windowHandle()->isExposed())
                return;
            poll.stop();
            title = shownTitle(modal);
            modal->close();
        });
        poll.start();
        open();
        [&] { QV_TRY_VERIFY(!title.isNull(), 30000); }();
        return title;
    }

    void click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

    // Shows the main window. With no window manager on the private server the window is never
    // activated, which nothing here needs.
    void showWindow()
    {
        form = std::make_unique<TQuorvaneForm>();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
};

} // namespace

TEST_F(PlatformTitle, MainWindowShowsItsCaptionAlone)
{
    showWindow();
    EXPECT_EQ(shownTitle(form.get()), u"Quorvane 1.6"_s);
}

TEST_F(PlatformTitle, EveryDialogAndMessageBoxShowsItsCaptionAlone)
{
    addPartner(u"alpha"_s, u"localhost:1/a"_s); // a check of it fails at once
    showWindow();
    Dialogs::setResponderForTests({}); // real boxes
    auto* navigator = child<RecordNavigator>(u"DBAdvNavigator1"_s);

    folder.writeFile(u"short.txt"_s, "min\r\n");
    folder.writeFile(u"long.txt"_s, "");
    EXPECT_EQ(titleOfModalOpenedBy([&] { click(child<HtmlButton>(u"HTMLButton1"_s)); }),
              u"Link Check Defaults"_s);

    QFile::remove(folder.filePath(u"short.txt"_s)); // Use Default now fails: the standard error box
    EXPECT_EQ(titleOfModalOpenedBy([&] { click(child<HtmlButton>(u"HTMLButton3"_s)); }),
              u"Quorvane"_s);

    EXPECT_EQ(titleOfModalOpenedBy([&] { click(navigator->button(RecordNavigator::Delete)); }),
              u"Confirm"_s);

    typeInto(u"DBEdit3"_s, u"Ann"_s); // a pending edit makes the run ask first
    EXPECT_EQ(titleOfModalOpenedBy([&] { click(child<HtmlButton>(u"HTMLButton18"_s)); }),
              u"Error"_s);
    QV_TRY_VERIFY(!form->isRunPending(), 60000);
    EXPECT_EQ(TableSql::column(folder.path(), u"SELECT COUNT(*) FROM Pellora"_s).value(0).toInt(),
              1);
}
