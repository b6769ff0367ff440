// A proxy's password given on the command line is not left for other users to read in the
// process list while the tool runs, and the proxy still gets it.
#include "fixtures/LoopbackHttpServer.h"
#include "support/TableSql.h"
#include "support/TestFolder.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>
#include <thread>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The arguments of a running process as the system shows them to every user.
QByteArray commandLineOf(qint64 pid)
{
    QFile file(u"/proc/%1/cmdline"_s.arg(pid));
    return file.open(QIODevice::ReadOnly) ? file.readAll().replace('\0', ' ') : QByteArray();
}

} // namespace

TEST(ProxySecret, TheProcessListShowsTheProxyWithoutItsCredentials)
{
    TestFolder folder;
    folder.createTable();
    // The proxy answers every request, after a while: long enough to look at the tool meanwhile.
    LoopbackHttpServer proxy;
    LoopbackHttpServer::Reply slow = LoopbackHttpServer::page("<html>Partner of Me</html>");
    slow.delay = 2s;
    proxy.serveByDefault(slow);
    TableSql::addPartner(folder.path(), u"p"_s, u"p.localhost/page.html"_s, u"Me"_s);
    const QByteArray port = QByteArray::number(proxy.port());
    for (const QStringList& given :
         {QStringList{u"--proxy"_s, u"http://agent:s3cr3t@127.0.0.1:%1"_s.arg(proxy.port())},
          QStringList{u"--proxy=http://agent:s3cr3t@127.0.0.1:%1"_s.arg(proxy.port())}}) {
        const int before = proxy.requestCount();
        QProcess tool;
        tool.setWorkingDirectory(folder.path());
        tool.start(QString::fromUtf8(QV_CLI_PATH), QStringList{u"check"_s} + given);
        ASSERT_TRUE(tool.waitForStarted());
        for (int look = 0; look < 3000 && proxy.requestCount() == before; ++look)
            std::this_thread::sleep_for(10ms);
        ASSERT_GT(proxy.requestCount(), before) << "the tool never reached the proxy";
        const QByteArray shown = commandLineOf(tool.processId());
        EXPECT_FALSE(shown.contains("s3cr3t")) << shown.constData();
        EXPECT_FALSE(shown.contains("agent")) << shown.constData();
        EXPECT_TRUE(shown.contains("@127.0.0.1:" + port)) << shown.constData();
        ASSERT_TRUE(tool.waitForFinished(60000));
        EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().constData();
        // The proxy was given the credentials all the same.
        EXPECT_TRUE(proxy.requests().last().contains("Proxy-Authorization: Basic "
                                                     + QByteArray("agent:s3cr3t").toBase64()))
                << proxy.requests().last().constData();
    }
}
