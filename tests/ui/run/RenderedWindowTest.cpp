#include "fixtures/LoopbackHttpServer.h"
#include "store/settings/Settings.h"
#include "support/FormFixture.h"
#include "support/TableSql.h"
#include "support/Waits.h"
#include "ui/QuorvaneUnit.h"
#include "widgets/ColumnListBox.h"
#include "widgets/HtmlButton.h"

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <QToolTip>
#include <unistd.h>

using namespace Quorvane;
using namespace Qt::StringLiterals;

// The window's run on a page built by scripts: it renders as the tool does, and the row's
// tooltip says the latest verdict came after the page's scripts ran.
namespace {

class RenderedWindow : public FormFixture
{
protected:
    QString hoverTip(int row)
    {
        QToolTip::hideText();
        QWidget* viewport = list()->viewport();
        const QPoint at = list()->visualItemRect(list()->item(row)).center();
        QHelpEvent event(QEvent::ToolTip, at, viewport->mapToGlobal(at));
        QApplication::sendEvent(viewport, &event);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    }

    LoopbackHttpServer server;
};

TEST_F(RenderedWindow, ALinkWrittenByScriptsIsFoundAndTheRowTooltipSaysSo)
{
    if (QStandardPaths::findExecutable(u"chromium"_s).isEmpty())
        GTEST_SKIP() << "chromium is not installed (scripts/install-deps): nothing renders";
    QSettings ini(Settings::path(folder.path()), QSettings::IniFormat);
    ini.setValue(u"client/render"_s, u"auto"_s);
    // The tests run as root in their namespace, where Chromium's sandbox cannot start.
    ini.setValue(u"client/render_without_sandbox"_s, ::geteuid() == 0);
    ini.sync();
    server.serve("/a",
                 LoopbackHttpServer::page(
                         "<html><body><p>Acme widgets, partner of <script>document.write("
                         "'<a href=\"http://me.localhost/\">M' + 'e</a>');</script>"
                         "</p></body></html>"));
    TableSql::addPartner(folder.path(), u"a partner"_s,
                         QString::fromUtf8(server.partnerField("/a")), u"Acme widgets"_s,
                         u"<a href=\"http://me.localhost/\">Me</a>"_s);
    start();

    QTest::mouseClick(child<HtmlButton>(u"HTMLButton18"_s), Qt::LeftButton);
    QV_TRY_COMPARE(child<QLabel>(u"Label14"_s)->text(), u"Done"_s, 60000);
    QV_TRY_VERIFY(!form->isRunPending(), 10000);

    // Only the page as a browser shows it holds the preferred code.
    EXPECT_EQ(TableSql::column(folder.path(), u"SELECT Status FROM PartnerHistory"_s),
              QVariantList({2}));
    EXPECT_EQ(TableSql::column(folder.path(), u"SELECT Rendered FROM PartnerHistory"_s),
              QVariantList({1}));
    const QString tip = hoverTip(0);
    EXPECT_TRUE(tip.contains(u"the latest verdict came after the page's scripts ran"_s))
            << tip.toStdString();
}

} // namespace
