/*
 * Clicks the button that fills the current partner record from short.txt and long.txt, then checks
 * the two fields, the table's state and the messages shown. Each test writes its files first and
 * then starts the form, either with no partner added or through startWithAlpha, which leaves one
 * posted record in Browse. Results are read from the form's own table, so changes not yet posted
 * are visible. Two parameterized suites run the same steps over different file contents: one
 * compares the copied text, the other expects a message and an untouched record.
 */
#include "DefaultsFixture.h"

#include "store/table/LineList.h"
#include "store/table/PartnerTable.h"
#include "support/QtPrinters.h"
#include "widgets/DBMemo.h"
#include "widgets/HtmlButton.h"

#include <QLineEdit>
#include <QTest>

using namespace Quorvane;

using namespace Qt::StringLiterals;

// The main window's "Use Default" button copies the two default texts into the current record.
class UseDefault : public DefaultsFixture
{
protected:
    PartnerTable* table() const { return form->partnerTable(); }
    QString field(const QString& name) const { return table()->fieldByName(name).text(); }
    // Compares line by line, so a test need not spell out the line breaks that text() would
    // return.
    QStringList longCheck() const { return table()->fieldByName(u"LongCheck"_s).lines(); }
    void press() { QTest::mouseClick(child<HtmlButton>(u"HTMLButton3"_s), Qt::LeftButton); }
    // The partner is added before the form starts. LongCheck is then set through the table and
    // posted, so cancel() has a known "old code" to return to.
    void startWithAlpha()
    {
        addPartner(u"alpha"_s, u"alpha.example/links"_s, u"old min"_s);
        start();
        table()->edit();
        table()->fieldByName(u"LongCheck"_s).setLines({u"old code"_s});
        table()->post();
        ASSERT_EQ(table()->state(), PartnerTable::State::Browse);
    }
};

TEST_F(UseDefault, OnAnEmptyTableStartsANewRecordHoldingOnlyTheTwoTexts)
{
    // The break that ends short.txt must not reach ShortCheck, while LongCheck keeps all of its
    // breaks, the last one included.
    writeDefaults("Link to us\r\n", "<a href=\"x\">\r\nus</a>\r\n");
    start();
    press();
    EXPECT_TRUE(shown.isEmpty()) << messages().join(u'|').toStdString();
    EXPECT_EQ(table()->state(), PartnerTable::State::Insert);
    EXPECT_EQ(field(u"ShortCheck"_s), u"Link to us"_s);
    EXPECT_EQ(field(u"LongCheck"_s), u"<a href=\"x\">\r\nus</a>\r\n"_s);
    for (const QString& name : {u"Name"_s, u"URL"_s, u"ContactName"_s, u"ContactCompany"_s,
                                u"Contactemail"_s, u"ContactPhone"_s, u"Added"_s, u"LastFound"_s})
        EXPECT_TRUE(field(name).isEmpty()) << name.toStdString();
    // The record editor shows the new values at once.
    EXPECT_EQ(child<QLineEdit>(u"DBEdit7"_s)->text(), u"Link to us"_s);
    // The final line break ends the second line and does not add an empty third one.
    EXPECT_EQ(child<DBMemo>(u"DBMemo1"_s)->lines(),
              QStringList({u"<a href=\"x\">"_s, u"us</a>"_s}));
}

TEST_F(UseDefault, PutsABrowsedRecordIntoEditWithoutPosting)
{
    writeDefaults("new min\r\n", "new code\r\n");
    startWithAlpha();
    press();
    EXPECT_EQ(table()->state(), PartnerTable::State::Edit);
    EXPECT_EQ(field(u"ShortCheck"_s), u"new min"_s);
    EXPECT_EQ(longCheck(), QStringList({u"new code"_s}));
    // Cancelling brings back both old texts, which shows that the button changed the record
    // without posting it.
    table()->cancel();
    EXPECT_EQ(field(u"ShortCheck"_s), u"old min"_s);
    EXPECT_EQ(longCheck(), QStringList({u"old code"_s}));
}

TEST_F(UseDefault, KeepsThePendingChangesOfAnEdit)
{
    writeDefaults("new min\r\n", "new code\r\n");
    startWithAlpha();
    // Typing into the control is enough to put the table into Edit, so the button meets an edit
    // already under way.
    typeInto(u"DBEdit3"_s, u"Jane"_s);
    ASSERT_EQ(table()->state(), PartnerTable::State::Edit);
    press();
    EXPECT_EQ(table()->state(), PartnerTable::State::Edit);
    EXPECT_EQ(field(u"ContactName"_s), u"Jane"_s);
    EXPECT_EQ(field(u"Name"_s), u"alpha"_s);
    EXPECT_EQ(field(u"ShortCheck"_s), u"new min"_s);
    EXPECT_EQ(longCheck(), QStringList({u"new code"_s}));
}

TEST_F(UseDefault, KeepsThePendingChangesOfAnInsert)
{
    writeDefaults("new min\r\n", "new code\r\n");
    startWithAlpha();
    table()->insert();
    typeInto(u"DBEdit1"_s, u"bravo"_s);
    press();
    EXPECT_EQ(table()->state(), PartnerTable::State::Insert);
    EXPECT_EQ(field(u"Name"_s), u"bravo"_s);
    EXPECT_EQ(field(u"ShortCheck"_s), u"new min"_s);
    // Only alpha counts: the inserted record is still pending.
    EXPECT_EQ(table()->recordCount(), 1);
}

// One pair of file contents with the field values expected from it; the name also becomes the
// test's name.
struct CopyCase {
    const char* name;
    QByteArray shortBytes;
    QByteArray longBytes;
    QString shortCheck;
    QStringList longCheck;
};

// GoogleTest finds this by argument-dependent lookup and prints the name where it would otherwise
// dump the struct.
void PrintTo(const CopyCase& c, std::ostream* os)
{
    *os << c.name;
}

class UseDefaultCopy : public UseDefault, public ::testing::WithParamInterface<CopyCase>
{ };

TEST_P(UseDefaultCopy, FollowsTheLineRules)
{
    const CopyCase& c = GetParam();
    writeDefaults(c.shortBytes, c.longBytes);
    startWithAlpha();
    press();
    EXPECT_TRUE(shown.isEmpty()) << messages().join(u'|').toStdString();
    EXPECT_EQ(field(u"ShortCheck"_s), c.shortCheck);
    EXPECT_EQ(longCheck(), c.longCheck);
}

// The expected values for these bytes come from LineList::fromBytes, so the case checks that the
// button agrees with LineList and not what any byte turns into.
const QByteArray kBinary = QByteArray::fromHex("ff fe 80 c3 28 a0 a1 e2 82 0d 0a 7f 01 f0 9f 98");

// ShortCheck takes only the first line, so a file that starts with a break gives an empty field. A
// lone \r, \r\n and \n each end a line: "a\rb\r\nc\n" gives a, b, c. The arrays holding a NUL need
// an explicit length, because a plain literal would stop there. A line of 300 characters is cut to
// 255.
INSTANTIATE_TEST_SUITE_P(
        Files, UseDefaultCopy,
        ::testing::Values(
                CopyCase{"ShortStartsWithBreak", "\r\nlater\r\n", "code", u""_s, {u"code"_s}},
                CopyCase{"EmptyLongEmptiesTheField", "min", "", u"min"_s, {}},
                CopyCase{"SeveralShortLines",
                         "first\nsecond",
                         "a\rb\r\nc\n",
                         u"first"_s,
                         {u"a"_s, u"b"_s, u"c"_s}},
                CopyCase{"NulEndsText",
                         QByteArray("ab\0cd", 5),
                         QByteArray("x\r\n\0y", 5),
                         u"ab"_s,
                         {u"x"_s}},
                CopyCase{"LongLineCutToTheFieldSize",
                         QByteArray(300, 'z'),
                         "",
                         QString(255, u'z'),
                         {}},
                CopyCase{"Binary", kBinary, kBinary, LineList::fromBytes(kBinary).first(),
                         LineList::fromBytes(kBinary)}),
        [](const auto& instance) { return std::string(instance.param.name); });

struct FailureCase {
    const char* name;
    QByteArray shortBytes; // null: no file
    QByteArray longBytes;
    bool longIsFolder;
    QString message;
};

void PrintTo(const FailureCase& c, std::ostream* os)
{
    *os << c.name;
}

class UseDefaultFailure : public UseDefault, public ::testing::WithParamInterface<FailureCase>
{ };

TEST_P(UseDefaultFailure, LeavesTheRecordAndTheTableStateAlone)
{
    const FailureCase& c = GetParam();
    writeDefaults(c.shortBytes, c.longBytes);
    // Runs after writeDefaults, which gets null long bytes in this case and so leaves no file of
    // that name.
    if (c.longIsFolder)
        blockFile(u"long.txt"_s);
    startWithAlpha();
    press();
    EXPECT_EQ(messages(), QStringList({c.message}));
    // Still Browse and unmodified: both files have to be read before the record is touched, even
    // when short.txt alone is readable.
    EXPECT_EQ(table()->state(), PartnerTable::State::Browse);
    EXPECT_FALSE(table()->isModified());
    EXPECT_EQ(field(u"ShortCheck"_s), u"old min"_s);
    EXPECT_EQ(longCheck(), QStringList({u"old code"_s}));
}

// With both files absent only short.txt is named, since it is opened first and one message is
// expected.
INSTANTIATE_TEST_SUITE_P(
        Files, UseDefaultFailure,
        ::testing::Values(
                FailureCase{"NoFiles", {}, {}, false, u"Cannot open file short.txt."_s},
                FailureCase{"NoShortTxt", {}, "code", false, u"Cannot open file short.txt."_s},
                FailureCase{"NoLongTxt", "min", {}, false, u"Cannot open file long.txt."_s},
                FailureCase{"LongTxtIsAFolder", "min", {}, true, u"Cannot open file long.txt."_s}),
        [](const auto& instance) { return std::string(instance.param.name); });

TEST_F(UseDefault, EmptyShortTxtLeavesTheRecordInEditWithNeitherFieldChanged)
{
    writeDefaults("", "new code\r\n");
    startWithAlpha();
    press();
    EXPECT_EQ(messages(), QStringList({u"List index out of bounds (0)"_s}));
    EXPECT_EQ(table()->state(), PartnerTable::State::Edit);
    EXPECT_EQ(field(u"ShortCheck"_s), u"old min"_s);
    EXPECT_EQ(longCheck(), QStringList({u"old code"_s}));
}

TEST_F(UseDefault, ReadsTheFilesAfreshEachTime)
{
    writeDefaults("one\r\n", "first\r\n");
    startWithAlpha();
    press();
    EXPECT_EQ(field(u"ShortCheck"_s), u"one"_s);
    writeDefaults("two\r\n", "second\r\n");
    // The record is still in Edit from the first press, so this one overwrites pending values with
    // the new file contents.
    press();
    EXPECT_EQ(field(u"ShortCheck"_s), u"two"_s);
    EXPECT_EQ(longCheck(), QStringList({u"second"_s}));
}

TEST_F(UseDefault, TenMegabyteFilesAreCopiedByTheLineRules)
{
    QByteArray longBytes;
    // 98 characters and the break make 100 bytes, so the loop stops at 104858 lines, the first
    // count to reach 10485760 bytes. The division at the end gives that count back.
    const QByteArray line = QByteArray(98, 'h') + "\r\n";
    while (longBytes.size() < 10 * 1024 * 1024)
        longBytes += line;
    writeDefaults(QByteArray(10 * 1024 * 1024, 's'), longBytes);
    startWithAlpha();
    press();
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_EQ(field(u"ShortCheck"_s), QString(255, u's'));
    EXPECT_EQ(longCheck().size(), longBytes.size() / line.size());
}
