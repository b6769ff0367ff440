#include "store/settings/Settings.h"
#include "support/TestFolder.h"
#include "text/QvError.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace Quorvane;

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

mode_t modeOf(const QString& path)
{
    struct stat status { };
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
    return status.st_mode & 0777;
}

ClientSettings everythingChanged()
{
    ClientSettings client;
    client.userAgent = ClientSettings::kBrowserUserAgent.toString();
    client.proxy = ClientSettings::Proxy::Given;
    client.proxyUrl = u"socks5://proxy.example:1080"_s;
    client.proxyUser = u"alice"_s;
    client.proxyPassword = u"p;a,s=s \"w\" 'ord'"_s;
    client.headers = {u"Accept-Language: de, en;q=0.5"_s, u"X-Check: yes"_s};
    client.connectionsPerHost = 5;
    client.hostPause = 1500ms;
    client.httpVersion = ClientSettings::HttpVersion::Newest;
    return client;
}

TEST(SettingsTest, AMissingFileGivesTheClassicClient)
{
    TestFolder folder;

    const Settings::Read read = Settings::read(folder.path());

    EXPECT_TRUE(read.problems.isEmpty());
    EXPECT_EQ(read.client, ClientSettings());
    EXPECT_EQ(read.client.userAgent, u"Mozilla/4.0 (compatible; MSIE 6.0; Windows NT"_s);
    EXPECT_EQ(read.client.proxy, ClientSettings::Proxy::None);
    EXPECT_EQ(read.client.connectionsPerHost, 2);
    EXPECT_EQ(read.client.hostPause, 0ms);
    EXPECT_EQ(read.client.httpVersion, ClientSettings::HttpVersion::Http10);
    EXPECT_FALSE(QFile::exists(Settings::path(folder.path())));
}

TEST(SettingsTest, KeepsEverySettingAndOnlyItsOwnerMayReadIt)
{
    TestFolder folder;
    const ClientSettings client = everythingChanged();

    Settings::save(folder.path(), client);

    EXPECT_EQ(modeOf(Settings::path(folder.path())), mode_t(0600));
    const Settings::Read read = Settings::read(folder.path());
    EXPECT_TRUE(read.problems.isEmpty()) << read.problems.join(u"; "_s).toStdString();
    EXPECT_EQ(read.client, client);
    // Saved again over an existing file, it stays private.
    Settings::save(folder.path(), ClientSettings());
    EXPECT_EQ(modeOf(Settings::path(folder.path())), mode_t(0600));
    EXPECT_EQ(Settings::read(folder.path()).client, ClientSettings());
}

TEST(SettingsTest, AFileWithAPasswordThatOthersCouldReadIsMadePrivate)
{
    TestFolder folder;
    folder.writeFile(u"quorvane.ini"_s,
                     "[client]\nproxy=http://proxy.example:3128\nproxy_user=bob\n"
                     "proxy_password=hunter2\n");
    const QString path = Settings::path(folder.path());
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);

    const Settings::Read read = Settings::read(folder.path());

    EXPECT_EQ(read.client.proxyPassword, u"hunter2"_s);
    EXPECT_EQ(modeOf(path), mode_t(0600));
}

// The address may carry the credentials, as --proxy and http_proxy take them; proxy_user and
// proxy_password, when given, win. Whichever holds a password, only the owner may read the file,
// also when the address is refused.
TEST(SettingsTest, AProxyAddressWithCredentialsIsTakenAndTheFileMadePrivate)
{
    const struct {
        const char* file;
        QString url, user, password;
        bool refused;
    } cases[] = {
            {"[client]\nproxy=http://bob:p%40ss@proxy.example:3128\n",
             u"http://proxy.example:3128"_s, u"bob"_s, u"p@ss"_s, false},
            {"[client]\nproxy=http://bob:pw@proxy.example:3128\nproxy_user=carol\n"
             "proxy_password=other\n",
             u"http://proxy.example:3128"_s, u"carol"_s, u"other"_s, false},
            {"[client]\nproxy=ftp://bob:pw@proxy.example\n", QString(), QString(), QString(), true},
    };
    for (const auto& c : cases) {
        TestFolder folder;
        folder.writeFile(u"quorvane.ini"_s, c.file);
        const QString path = Settings::path(folder.path());
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);

        const Settings::Read read = Settings::read(folder.path());

        EXPECT_EQ(read.problems.isEmpty(), !c.refused)
                << c.file << read.problems.join(u'\n').toStdString();
        if (!c.refused) {
            EXPECT_EQ(read.client.proxy, ClientSettings::Proxy::Given) << c.file;
            EXPECT_EQ(read.client.proxyUrl, c.url) << c.file;
            EXPECT_EQ(read.client.proxyUser, c.user) << c.file;
            EXPECT_EQ(read.client.proxyPassword, c.password) << c.file;
        }
        EXPECT_EQ(modeOf(path), mode_t(0600)) << c.file;
    }
}

TEST(SettingsTest, ReadsValuesWrittenByHand)
{
    TestFolder folder;
    folder.writeFile(u"quorvane.ini"_s,
                     "; written by hand\n[client]\n"
                     "user_agent=\"Mozilla/5.0 (X11; Linux x86_64)\"\n"
                     "proxy=environment\n"
                     "headers\\1\\line=Accept-Language: de, en\n"
                     "headers\\2\\line=\"X-Note: a; b\"\n"
                     "headers\\size=2\n"
                     "per_host = 4\nhost_pause=0.25\nhttp_version=newest\n");

    const Settings::Read read = Settings::read(folder.path());

    EXPECT_TRUE(read.problems.isEmpty()) << read.problems.join(u"; "_s).toStdString();
    EXPECT_EQ(read.client.userAgent, u"Mozilla/5.0 (X11; Linux x86_64)"_s);
    EXPECT_EQ(read.client.proxy, ClientSettings::Proxy::Environment);
    EXPECT_EQ(read.client.headers, (QStringList{u"Accept-Language: de, en"_s, u"X-Note: a; b"_s}));
    EXPECT_EQ(read.client.connectionsPerHost, 4);
    EXPECT_EQ(read.client.hostPause, 250ms);
    EXPECT_EQ(read.client.httpVersion, ClientSettings::HttpVersion::Newest);
}

struct FaultCase {
    const char* name;
    QByteArray line;
    const char* problem;
};

void PrintTo(const FaultCase& c, std::ostream* out)
{
    *out << c.name;
}

class SettingsFaultTest : public testing::TestWithParam<FaultCase>
{ };

// A value that cannot be used keeps its default and is named; load() refuses the file.
TEST_P(SettingsFaultTest, NamesTheValueAndKeepsTheDefault)
{
    TestFolder folder;
    folder.writeFile(u"quorvane.ini"_s, "[client]\n" + GetParam().line + "\n");

    const Settings::Read read = Settings::read(folder.path());

    ASSERT_EQ(read.problems.size(), 1);
    EXPECT_EQ(read.problems.first().toStdString(), GetParam().problem);
    EXPECT_EQ(read.client, ClientSettings());
    try {
        Settings::load(folder.path());
        ADD_FAILURE() << "no error";
    } catch (const QvError& error) {
        EXPECT_TRUE(error.message().contains(u"quorvane.ini: "_s)) << error.what();
        EXPECT_TRUE(error.message().endsWith(QString::fromUtf8(GetParam().problem)));
    }
}

INSTANTIATE_TEST_SUITE_P(
        Values, SettingsFaultTest,
        testing::Values(
                FaultCase{"PerHostZero", "per_host=0",
                          "per_host: '0' is not a number from 1 to 16"},
                FaultCase{"PauseWord", "host_pause=soon",
                          "host_pause: 'soon' is not a number of seconds from 0 to 60"},
                FaultCase{"PauseInfinite", "host_pause=inf",
                          "host_pause: 'inf' is not a number of seconds from 0 to 60"},
                FaultCase{"HttpTwo", "http_version=2",
                          "http_version: '2' is neither 1.0 nor newest"},
                FaultCase{"ProxyScheme", "proxy=ftp://proxy.example",
                          "proxy: the proxy address must begin with http://, https://, socks5:// "
                          "or socks5h://"},
                FaultCase{"HeaderNoColon", "headers\\1\\line=Just words\nheaders\\size=1",
                          "headers: 'Just words' is not a header line of the form 'Name: value'"},
                FaultCase{"HeaderHost", "headers\\1\\line=Host: other.example\nheaders\\size=1",
                          "headers: the Host header cannot be set"},
                FaultCase{"EmptyUserAgent", "user_agent=\"\"",
                          "user_agent: the user agent is empty"},
                FaultCase{"UserAgentLineBreak", "user_agent=\"a\\nX-Injected: 1\"",
                          "user_agent: the user agent contains control characters"}),
        [](const testing::TestParamInfo<FaultCase>& instance) {
            return std::string(instance.param.name);
        });

TEST(SettingsTest, RefusesToSaveSettingsWithAFault)
{
    TestFolder folder;
    ClientSettings client;
    client.headers = {u"X-Split: a\r\nX-Injected: b"_s};

    EXPECT_THROW(Settings::save(folder.path(), client), QvError);
    EXPECT_FALSE(QFile::exists(Settings::path(folder.path())));
}

} // namespace

// Bytes that are no settings file (a file overwritten by something else, random bytes, a line
// of prose) are refused naming the file, not read as whatever keys QSettings would make of them.
TEST(SettingsTest, AFileThatIsNoSettingsFileIsRefusedNamingIt)
{
    QByteArray random;
    quint32 state = 20270104;
    for (int i = 0; i < 4096; ++i) {
        state = state * 1664525u + 1013904223u;
        random.append(char(state >> 24));
    }
    const struct {
        const char* label;
        QByteArray bytes;
        const char* problem;
    } cases[] = {
            {"random bytes", random, "it is no settings file"},
            {"UTF-8 with a NUL", QByteArray("[client]\nuser_agent=a") + '\0' + "b\n",
             "the file holds NUL bytes"},
            {"Latin-1", "[client]\nuser_agent=caf\xe9\n", "the file is not UTF-8 text"},
            {"prose", "[client]\nper_host=4\nthis line is no setting\n",
             "line 3 is neither a [section] nor a key=value line"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TestFolder folder;
        folder.writeFile(u"quorvane.ini"_s, c.bytes);
        try {
            Settings::load(folder.path());
            ADD_FAILURE() << "no error";
        } catch (const QvError& error) {
            EXPECT_TRUE(error.message().contains(u"quorvane.ini: "_s)) << error.what();
            EXPECT_TRUE(error.message().contains(QString::fromUtf8(c.problem))) << error.what();
        }
    }
}
