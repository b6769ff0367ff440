#include "store/table/LineList.h"
#include "support/QtPrinters.h"
#include "support/TestFolder.h"
#include "text/QvError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace Quorvane;

using namespace Qt::StringLiterals;

struct SplitCase {
    QByteArray bytes;
    QStringList lines;
};

class LineListSplit : public ::testing::TestWithParam<SplitCase>
{ };

TEST_P(LineListSplit, FollowsTheLineRules)
{
    EXPECT_EQ(LineList::fromBytes(GetParam().bytes), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
        Cases, LineListSplit,
        ::testing::Values(SplitCase{"", {}}, SplitCase{"\r\n", {u""_s}}, SplitCase{"a", {u"a"_s}},
                          SplitCase{"a\r\n", {u"a"_s}},
                          SplitCase{"a\r\nb\rc\nd", {u"a"_s, u"b"_s, u"c"_s, u"d"_s}},
                          SplitCase{"a\n\nb\n", {u"a"_s, u""_s, u"b"_s}},
                          SplitCase{"\r\nfirst", {u""_s, u"first"_s}},
                          SplitCase{"a\r\r\nb", {u"a"_s, u""_s, u"b"_s}},
                          SplitCase{QByteArray("ab\0cd\r\nef", 9), {u"ab"_s}},
                          SplitCase{QByteArray("\0tail", 5), {}},
                          SplitCase{"gr\xc3\xbc\xc3\x9f", {u"grüß"_s}}),
        [](const auto& instance) { return "case" + std::to_string(instance.index); });

TEST(LineList, WritesCrLfAfterEveryLine)
{
    EXPECT_EQ(LineList::toBytes({}), QByteArray());
    EXPECT_EQ(LineList::toBytes({u""_s}), QByteArray("\r\n"));
    EXPECT_EQ(LineList::toBytes({u"a"_s, u"b"_s}), QByteArray("a\r\nb\r\n"));
}

TEST(LineList, FirstLineOfAnEmptyListIsAnIndexError)
{
    EXPECT_EQ(LineList::first({u"one"_s, u"two"_s}), u"one"_s);
    EXPECT_EQ(LineList::first({u""_s}), u""_s);
    try {
        LineList::first({});
        FAIL() << "no error";
    } catch (const QvError& error) {
        EXPECT_EQ(error.message(), u"List index out of bounds (0)"_s);
    }
}

TEST(LineList, SavesAndLoadsFiles)
{
    TestFolder folder;
    const QString file = folder.filePath(u"long.txt"_s);
    LineList::save(file, {u"<a href=\"x\">"_s, u"ümlaut"_s});
    EXPECT_EQ(folder.readFile(u"long.txt"_s), QByteArray("<a href=\"x\">\r\n\xc3\xbcmlaut\r\n"));
    EXPECT_EQ(LineList::load(file), QStringList({u"<a href=\"x\">"_s, u"ümlaut"_s}));
}

TEST(LineList, MissingFileRaisesCannotOpen)
{
    TestFolder folder;
    try {
        LineList::load(folder.filePath(u"short.txt"_s));
        FAIL() << "no error";
    } catch (const QvError& error) {
        EXPECT_EQ(error.message(), u"Cannot open file "_s + folder.filePath(u"short.txt"_s));
    }
}

TEST(LineList, UnwritableTargetRaisesCannotCreateAndKeepsTheOldFile)
{
    TestFolder folder;
    // A folder standing where the file should be cannot be replaced by a file.
    ASSERT_TRUE(QDir(folder.path()).mkdir(u"long.txt"_s));
    EXPECT_THROW(LineList::save(folder.filePath(u"long.txt"_s), {u"x"_s}), QvError);
    EXPECT_TRUE(QFileInfo(folder.filePath(u"long.txt"_s)).isDir());
}
