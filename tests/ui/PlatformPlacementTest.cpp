#include "support/FormFixture.h"
#include "ui/ApplicationShell.h"
#include "ui/HelpWindow.h"
#include "ui/LinkDefUnit.h"
#include "widgets/HtmlButton.h"

#include <QApplication>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>

using namespace Quorvane;

using namespace Qt::StringLiterals;

namespace {

// Windows on a private X server with a window manager (openbox) that frames them, as on a
// desktop: a window's frame is known only once the manager has framed it.
class PlatformPlacement : public FormFixture
{
protected:
    // One manager for the whole suite: a manager that has just gone leaves its mark on the root
    // window for a while, and a second one must not start under it.
    static void SetUpTestSuite()
    {
        if (QGuiApplication::platformName() != u"xcb"_s
            || QStandardPaths::findExecutable(u"openbox"_s).isEmpty())
            return;
        manager = new QProcess;
        manager->start(u"openbox"_s, {u"--sm-disable"_s});
        if (!manager->waitForStarted(10000))
            return;
        for (int tries = 0; tries < 200 && !managerRuns(); ++tries)
            QTest::qWait(100);
    }

    static void TearDownTestSuite()
    {
        if (!manager)
            return;
        manager->terminate();
        manager->waitForFinished(10000);
        delete manager;
        manager = nullptr;
    }

    void SetUp() override
    {
        if (QGuiApplication::platformName() != u"xcb"_s)
            GTEST_SKIP() << "no X server: Xvfb is not installed";
        if (!manager)
            GTEST_SKIP() << "openbox is not installed";
        ASSERT_TRUE(managerRuns()) << "openbox did not start";
        FormFixture::SetUp();
        ApplicationShell::setUpApplication();
        folder.writeFile(u"short.txt"_s, "Acme widgets\r\n");
        folder.writeFile(u"long.txt"_s, "");
    }

    void TearDown() override
    {
        dialog.reset();
        FormFixture::TearDown();
    }

    // A window manager announces itself on the root window.
    static bool managerRuns()
    {
        if (!manager || manager->state() != QProcess::Running)
            return false;
        QProcess xprop;
        xprop.start(u"xprop"_s, {u"-root"_s, u"_NET_SUPPORTING_WM_CHECK"_s});
        return xprop.waitForFinished(10000) && xprop.readAllStandardOutput().contains("window id");
    }

    // Shows the main window; whether the manager hands it the focus does not matter here.
    void showWindow()
    {
        form = std::make_unique<TQuorvaneForm>();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get(), 20000));
        QTRY_VERIFY_WITH_TIMEOUT(form->frameGeometry() != form->geometry(), 20000);
    }

    static QProcess* manager;
    std::unique_ptr<TLinkDefForm> dialog;
};

QProcess* PlatformPlacement::manager = nullptr;

} // namespace

TEST_F(PlatformPlacement, TheDefaultsDialogOpensCentredOnTheScreenFrameIncluded)
{
    showWindow();
    dialog = std::make_unique<TLinkDefForm>(form.get());
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get(), 20000));
    QTRY_VERIFY_WITH_TIMEOUT(dialog->frameGeometry() != dialog->geometry(), 20000);
    const QRect screen = form->screen()->availableGeometry();
    const QPoint offCentre = dialog->frameGeometry().center() - screen.center();
    EXPECT_LE(offCentre.manhattanLength(), 2)
            << offCentre.x() << "," << offCentre.y() << " frame " << dialog->frameGeometry().x()
            << "," << dialog->frameGeometry().y() << " " << dialog->frameGeometry().width() << "x"
            << dialog->frameGeometry().height();
}

TEST_F(PlatformPlacement, HelpOpensCentredOnTheWindowItWasAskedFromFrameIncluded)
{
    showWindow();
    form->move(40, 30);
    QTRY_COMPARE_WITH_TIMEOUT(form->frameGeometry().topLeft(), QPoint(40, 30), 20000);
    QTest::mouseClick(child<HtmlButton>(u"HTMLButton7"_s), Qt::LeftButton);
    QPointer<HelpWindow> help = HelpWindow::current();
    ASSERT_NE(help, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(help, 20000));
    QTRY_VERIFY_WITH_TIMEOUT(help->frameGeometry() != help->geometry(), 20000);
    // Its frame is guessed from the main window's before the manager frames it; a window that
    // can be resized gets a slightly larger frame, so a few pixels are allowed.
    const QPoint offCentre = help->frameGeometry().center() - form->frameGeometry().center();
    EXPECT_LE(offCentre.manhattanLength(), 4) << offCentre.x() << "," << offCentre.y();
    help->close();
}
