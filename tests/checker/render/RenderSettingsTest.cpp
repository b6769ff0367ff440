/*
 * Checks where the render settings come from and which source wins. The fixture tests write keys
 * to an ini file in a folder of their own, then read them back through Settings, with the
 * environment variable laid over the file. The last test applies the command-line option to
 * settings already in memory. Bad values are reported as text and do not stop the reading.
 */
#include "cli/ClientOptions.h"
#include "store/settings/Settings.h"
#include "support/TestFolder.h"

#include <QSettings>
#include <gtest/gtest.h>

using namespace Quorvane;
using namespace Qt::StringLiterals;

// The render settings of quorvane.ini, and the environment variable that overrides them.
namespace {

class RenderSettings : public ::testing::Test
{
protected:
    // This runs even when a test stops at a failed ASSERT, so the variable cannot leak into the
    // next test.
    void TearDown() override { qunsetenv("QUORVANE_RENDER"); }

    void write(const QString& key, const QVariant& value)
    {
        // The temporary QSettings is destroyed at the end of the statement, which writes the file,
        // so a read that follows sees the value.
        QSettings(Settings::path(folder.path()), QSettings::IniFormat)
                .setValue(u"client/"_s + key, value);
    }

    TestFolder folder;
};

TEST_F(RenderSettings, WithoutAFileRenderingIsWhereNeededWithinTwentySecondsAndWithTheSandbox)
{
    const Settings::Read read = Settings::read(folder.path());
    EXPECT_EQ(read.client.render, ClientSettings::Render::WhereNeeded);
    EXPECT_EQ(read.client.renderLimit, std::chrono::seconds(20));
    EXPECT_FALSE(read.client.renderWithoutSandbox);
    EXPECT_TRUE(read.problems.isEmpty());
}

TEST_F(RenderSettings, TheFileSetsThemAndTheEnvironmentOverridesTheMode)
{
    write(u"render"_s, u"always"_s);
    write(u"render_limit"_s, 2.5);
    write(u"render_without_sandbox"_s, true);
    EXPECT_EQ(Settings::load(folder.path()).render, ClientSettings::Render::Always);
    // The file gives seconds and may use a fraction: 2.5 becomes 2500 ms.
    EXPECT_EQ(Settings::load(folder.path()).renderLimit, std::chrono::milliseconds(2500));
    EXPECT_TRUE(Settings::load(folder.path()).renderWithoutSandbox);

    qputenv("QUORVANE_RENDER", "never");
    EXPECT_EQ(Settings::load(folder.path()).render, ClientSettings::Render::Never);
}

TEST_F(RenderSettings, AValueThatCannotBeUsedIsAProblemNamedByItsKey)
{
    write(u"render"_s, u"sometimes"_s);
    write(u"render_limit"_s, 0);
    qputenv("QUORVANE_RENDER", "maybe");
    const QStringList problems = Settings::read(folder.path()).problems;
    // Each bad value counts by itself: the file's mode is reported although the environment also
    // sets one. The size must be certain before at() is used below.
    ASSERT_EQ(problems.size(), 3) << problems.join(u"; "_s).toStdString();
    EXPECT_TRUE(problems.at(0).startsWith(u"render: 'sometimes'"_s));
    EXPECT_TRUE(problems.at(1).startsWith(u"render_limit: '0'"_s));
    EXPECT_TRUE(problems.at(2).startsWith(u"QUORVANE_RENDER: 'maybe'"_s));
}

TEST(RenderOption, TheToolsOptionOverridesTheSettingAndAnUnknownModeIsNamed)
{
    ClientSettings client;
    client.render = ClientSettings::Render::Always;
    ClientOptions options;
    options.render = u"never"_s;
    EXPECT_TRUE(options.applyTo(client).isEmpty());
    EXPECT_EQ(client.render, ClientSettings::Render::Never);
    options.render = u"often"_s;
    // Empty text means the option was applied; otherwise the text names the option, the bad value
    // and the accepted modes.
    EXPECT_EQ(options.applyTo(client), u"--render: 'often' is not never, auto or always"_s);
}

} // namespace
