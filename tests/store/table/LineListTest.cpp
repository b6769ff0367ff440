#include "store/table/LineList.h"
#include "support/QtPrinters.h"
#include "support/TestFolder.h"
#include "text/QvError.h"

#include <QDateTime>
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

// A default-text file of up to 16 MiB is read whole; one byte more (a sparse file of 100 MB
// too) is refused with the file's name, having read no more than the bound, and is left as it
// was. A text to be shown may also bound its lines: a one-line file of 1 MB is refused then.
TEST(LineList, AFileBeyondTheBoundIsRefusedNamingItAndLeftAlone)
{
    TestFolder folder;
    const QString file = folder.filePath(u"long.txt"_s);
    const QString tooLarge = file
            + u" holds more than 16 MiB, more than a default text may; it is neither shown nor "
              u"used, and left as it is"_s;
    const QString lineTooLong = file
            + u" has a line of more than 65536 characters, more than can be shown; it is left as "
              u"it is"_s;
    const struct {
        qint64 size;      // one line of 'x', the rest NUL bytes (which end the text)
        qint64 firstLine; // of 'x'
        qsizetype maxLine;
        QString error; // empty when it loads
    } cases[] = {
            {LineList::kMaxFileBytes, 4096, -1, {}},
            {LineList::kMaxFileBytes + 1, 4096, -1, tooLarge},
            {100 * 1024 * 1024, 4096, -1, tooLarge},
            {LineList::kMaxShownLine, LineList::kMaxShownLine, LineList::kMaxShownLine, {}},
            {1024 * 1024, 1024 * 1024, LineList::kMaxShownLine, lineTooLong},
            {1024 * 1024, 1024 * 1024, -1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + " bytes, line bound " + std::to_string(c.maxLine));
        {
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_EQ(out.write(QByteArray(c.firstLine, 'x')), c.firstLine);
            ASSERT_TRUE(out.resize(c.size));
        }
        const QDateTime written = QFileInfo(file).lastModified();
        try {
            const QStringList lines = LineList::load(file, c.maxLine);
            EXPECT_TRUE(c.error.isEmpty());
            EXPECT_EQ(lines.value(0).size(), c.firstLine);
        } catch (const QvError& error) {
            EXPECT_EQ(error.message(), c.error);
        }
        EXPECT_EQ(QFileInfo(file).size(), c.size);
        EXPECT_EQ(QFileInfo(file).lastModified(), written);
    }
}
