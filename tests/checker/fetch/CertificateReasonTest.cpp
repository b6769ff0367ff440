#include "checker/fetch/ConcurrentFetcher.h"
#include "fixtures/LoopbackPorts.h"
#include "support/TestFolder.h"

#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

using namespace Quorvane;

using namespace Qt::StringLiterals;

// A certificate the fetch refuses is named by its cause, read from libcurl's own detail, against
// a real TLS server (openssl s_server) holding certificates made for the test.
namespace {

struct CertificateCase {
    const char* name;
    bool signedByOwnAuthority; // else self-signed
    QString reason;
};

class CertificateReason : public ::testing::TestWithParam<CertificateCase>
{
protected:
    bool openssl(const QStringList& arguments)
    {
        QProcess tool;
        tool.setWorkingDirectory(folder.path());
        tool.start(u"openssl"_s, arguments);
        return tool.waitForFinished(60000) && tool.exitCode() == 0;
    }

    // Makes key.pem and cert.pem for localhost: self-signed, or signed by a made-up authority
    // that no system trusts.
    bool makeCertificate(bool signedByOwnAuthority)
    {
        const QStringList request{u"-newkey"_s, u"rsa:2048"_s, u"-nodes"_s,       u"-keyout"_s,
                                  u"key.pem"_s, u"-subj"_s,    u"/CN=localhost"_s};
        if (!signedByOwnAuthority)
            return openssl(
                    QStringList{u"req"_s, u"-x509"_s, u"-days"_s, u"2"_s, u"-out"_s, u"cert.pem"_s}
                    + request);
        return openssl({u"req"_s, u"-x509"_s, u"-newkey"_s, u"rsa:2048"_s, u"-nodes"_s,
                        u"-keyout"_s, u"ca-key.pem"_s, u"-out"_s, u"ca.pem"_s, u"-days"_s, u"2"_s,
                        u"-subj"_s, u"/CN=Made-up Authority"_s})
                && openssl(QStringList{u"req"_s, u"-out"_s, u"cert.csr"_s} + request)
                && openssl({u"x509"_s, u"-req"_s, u"-in"_s, u"cert.csr"_s, u"-CA"_s, u"ca.pem"_s,
                            u"-CAkey"_s, u"ca-key.pem"_s, u"-CAcreateserial"_s, u"-days"_s, u"2"_s,
                            u"-out"_s, u"cert.pem"_s});
    }

    // Starts the server on a free port and waits until it accepts.
    bool startServer()
    {
        port = LoopbackPorts::freePort();
        if (port == 0)
            return false;
        server.setWorkingDirectory(folder.path());
        server.setProcessChannelMode(QProcess::MergedChannels);
        server.start(u"openssl"_s,
                     {u"s_server"_s, u"-accept"_s, QString::number(port), u"-cert"_s, u"cert.pem"_s,
                      u"-key"_s, u"key.pem"_s, u"-www"_s, u"-quiet"_s});
        if (!server.waitForStarted(10000))
            return false;
        // Ready once it listens: a plain connection is accepted.
        return QTest::qWaitFor([this] { return LoopbackPorts::accepts(port); }, 20000);
    }

    void TearDown() override
    {
        server.kill();
        server.waitForFinished(5000);
    }

    TestFolder folder;
    QProcess server;
    quint16 port = 0;
};

} // namespace

TEST_P(CertificateReason, TheReasonNamesTheCause)
{
    ASSERT_TRUE(makeCertificate(GetParam().signedByOwnAuthority));
    ASSERT_TRUE(startServer()) << server.readAll().toStdString();
    ConcurrentFetcher fetcher(1);
    const FetchResult result
            = fetcher.wait(fetcher.start("https://localhost:" + QByteArray::number(port) + "/"));
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, GetParam().reason);
}

INSTANTIATE_TEST_SUITE_P(
        Certificates, CertificateReason,
        ::testing::Values(CertificateCase{"SelfSigned", false, u"bad certificate: self-signed"_s},
                          CertificateCase{"UnknownAuthority", true,
                                          u"bad certificate: issued by an unknown authority"_s}),
        [](const auto& instance) { return std::string(instance.param.name); });
