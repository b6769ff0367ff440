#include "support/FormFixture.h"
#include "ui/ApplicationShell.h"
#include "ui/LinkDefUnit.h"

#include <QApplication>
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
    void SetUp() override
    {
        if (QGuiApplication::platformName() != u"xcb"_s)
            GTEST_SKIP() << "no X server: Xvfb is not installed";
        if (QStandardPaths::findExecutable(u"openbox"_s).isEmpty())
            GTEST_SKIP() << "openbox is not installed";
        FormFixture::SetUp();
        ApplicationShell::setUpApplication();
        folder.writeFile(u"short.txt"_s, "Acme widgets\r\n");
        folder.writeFile(u"long.txt"_s, "");
        manager.start(u"openbox"_s, {u"--sm-disable"_s});
        ASSERT_TRUE(manager.waitForStarted(10000));
        QTRY_VERIFY_WITH_TIMEOUT(managerRuns(), 20000);
    }

    void TearDown() override
    {
        dialog.reset();
        FormFixture::TearDown();
        if (manager.state() != QProcess::NotRunning) {
            manager.terminate();
            manager.waitForFinished(10000);
        }
    }

    // A window manager announces itself on the root window.
    static bool managerRuns()
    {
        QProcess xprop;
        xprop.start(u"xprop"_s, {u"-root"_s, u"_NET_SUPPORTING_WM_CHECK"_s});
        return xprop.waitForFinished(10000) && xprop.readAllStandardOutput().contains("window id");
    }

    QProcess manager;
    std::unique_ptr<TLinkDefForm> dialog;
};

} // namespace

TEST_F(PlatformPlacement, TheDefaultsDialogOpensCentredOnTheScreenFrameIncluded)
{
    start();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    // The main window keeps its frame once the manager has framed it.
    QTRY_VERIFY_WITH_TIMEOUT(form->frameGeometry() != form->geometry(), 10000);
    dialog = std::make_unique<TLinkDefForm>(form.get());
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    QTRY_VERIFY_WITH_TIMEOUT(dialog->frameGeometry() != dialog->geometry(), 10000);
    const QRect screen = form->screen()->availableGeometry();
    const QPoint offCentre = dialog->frameGeometry().center() - screen.center();
    EXPECT_LE(offCentre.manhattanLength(), 2)
            << offCentre.x() << "," << offCentre.y() << " frame " << dialog->frameGeometry().x()
            << "," << dialog->frameGeometry().y() << " " << dialog->frameGeometry().width() << "x"
            << dialog->frameGeometry().height();
}
