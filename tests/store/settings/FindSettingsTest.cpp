#include "store/settings/Settings.h"
#include "support/TestFolder.h"

#include <gtest/gtest.h>

using namespace Quorvane;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

TEST(FindSettings, AMissingFileGivesThePoliteDefaults)
{
    TestFolder folder;
    const Settings::Read read = Settings::read(folder.path());
    EXPECT_EQ(read.find.pages, 300);
    EXPECT_EQ(read.find.pause, 1000ms);
    EXPECT_TRUE(read.find.subject.contains(u"{my_page}"_s));
    EXPECT_TRUE(read.find.body.contains(u"{link_html}"_s));
}

TEST(FindSettings, ValuesAreReadAndWhatCannotBeUsedIsSaidApart)
{
    struct Row {
        const char* name;
        QByteArray file;
        int pages;
        std::chrono::milliseconds pause;
        const char* problem; // empty when none
    } rows[] = {
            {"both given", "[find]\npages=12\npause=0.25\n", 12, 250ms, ""},
            {"no pause", "[find]\npause=0\n", 300, 0ms, ""},
            {"pages zero", "[find]\npages=0\n", 300, 1000ms, "pages: '0' is not a number from 1"},
            {"pages too many", "[find]\npages=10001\n", 300, 1000ms, "pages: '10001'"},
            {"pause not a number", "[find]\npause=soon\n", 300, 1000ms, "pause: 'soon'"},
            {"pause negative", "[find]\npause=-1\n", 300, 1000ms, "pause: '-1'"},
    };
    for (const Row& row : rows) {
        TestFolder folder;
        folder.writeFile(u"quorvane.ini"_s, row.file);
        const Settings::Read read = Settings::read(folder.path());
        EXPECT_EQ(read.find.pages, row.pages) << row.name;
        EXPECT_EQ(read.find.pause, row.pause) << row.name;
        // A search setting never stops a check.
        EXPECT_TRUE(read.problems.isEmpty()) << row.name;
        EXPECT_NO_THROW(Settings::load(folder.path())) << row.name;
        if (*row.problem) {
            ASSERT_EQ(read.findProblems.size(), 1) << row.name;
            EXPECT_TRUE(read.findProblems.at(0).startsWith(QString::fromUtf8(row.problem)))
                    << read.findProblems.at(0).toStdString();
            EXPECT_THROW(Settings::loadFind(folder.path()), std::exception) << row.name;
        } else {
            EXPECT_TRUE(read.findProblems.isEmpty()) << row.name;
        }
    }
}

TEST(FindSettings, TheTemplatesKeepLineBreaksAndSavingTheClientKeepsThem)
{
    TestFolder folder;
    folder.writeFile(u"quorvane.ini"_s,
                     "[find]\npages=7\n[reminder]\nsubject=\"Hi {contact}, a question\"\n"
                     "body=\"Line one\\nLine two; {link_html}\"\n");
    ClientSettings client;
    client.connectionsPerHost = 3;
    Settings::save(folder.path(), client);
    const Settings::Read read = Settings::read(folder.path());
    EXPECT_EQ(read.client.connectionsPerHost, 3);
    EXPECT_EQ(read.find.pages, 7);
    EXPECT_EQ(read.find.subject, u"Hi {contact}, a question"_s);
    EXPECT_EQ(read.find.body, u"Line one\nLine two; {link_html}"_s);
}

} // namespace
