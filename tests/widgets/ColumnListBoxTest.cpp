/*
 * Checks ColumnListBox from two sides. The parameterised cases put a list through one kind of
 * change each and then ask indexOf for names, comparing its answers with fixed row numbers and
 * with a plain scan of the rows. The remaining tests drive a shown list with synthetic keys and
 * mouse events and watch itemIndex together with the listClicked signal. They draw the line
 * between a selection made by the user, which is signalled, and one made by the program, which is
 * silent.
 */
#include "widgets/ColumnListBox.h"
#include "support/QtPrinters.h"

#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

using namespace Quorvane;

using namespace Qt::StringLiterals;

namespace {

// The row lookup as the list defines it: the last row whose text is exactly the text, or -1.
int scanLastRow(const ColumnListBox& list, const QString& text)
{
    // Going from the bottom up makes the first hit the last duplicate: with "twin" in rows 1, 2
    // and 4 the loop stops at 4. An empty list starts at -1 and falls straight through.
    for (int row = list.count() - 1; row >= 0; --row) {
        if (list.rowText(row) == text)
            return row;
    }
    return -1;
}

// Adds after the rows already there, so a second call continues the numbering; the cases that
// remove or clear rows first rely on that.
void fill(ColumnListBox& list, const QStringList& names)
{
    for (const QString& name : names)
        list.appendRow(0, name);
}

// One way of changing a list, with answers worked out by hand. The change is a function because
// the list is created inside the test, fresh for each case.
struct IndexCase {
    const char* name;
    std::function<void(ColumnListBox&)> change; // what is done to the list
    QList<std::pair<QString, int>> expected;    // name looked up, row expected
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in a failure
// instead of the raw bytes of the struct.
void PrintTo(const IndexCase& c, std::ostream* os)
{
    *os << c.name;
}

class ColumnListBoxIndex : public ::testing::TestWithParam<IndexCase>
{ };

// Names the cases look up: present once, twice, in another case, with a blank, empty, absent.
const QStringList kProbes = {u"alpha"_s, u"Alpha"_s, u"ALPHA"_s, u"bravo"_s,   u"twin"_s, u"Twin"_s,
                             u"twin "_s, u""_s,      u"zulu"_s,  u"charlie"_s, u"delta"_s};

} // namespace

// Two comparisons back each other up. The hand-written rows would catch a mistake shared by
// indexOf and the scan, while the probes look up names that a case did not think to list, such as
// another spelling or a name that was removed.
TEST_P(ColumnListBoxIndex, GivesTheLastMatchingRowLikeAScan)
{
    const IndexCase& c = GetParam();
    ColumnListBox list;
    c.change(list);
    for (const auto& [name, row] : c.expected)
        EXPECT_EQ(list.indexOf(name), row) << name.toStdString();
    for (const QString& probe : kProbes)
        EXPECT_EQ(list.indexOf(probe), scanLastRow(list, probe)) << probe.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
        Changes, ColumnListBoxIndex,
        ::testing::Values(
                IndexCase{"Empty", [](ColumnListBox&) {}, {{u"alpha"_s, -1}, {u""_s, -1}}},
                IndexCase{"Duplicates",
                          [](ColumnListBox& list) {
                              // "twin" stands in rows 1, 2 and 4, and the rows between them must
                              // not hide the last one. "Twin" is absent because the lookup
                              // distinguishes case.
                              fill(list, {u"alpha"_s, u"twin"_s, u"twin"_s, u"bravo"_s, u"twin"_s});
                          },
                          {{u"twin"_s, 4}, {u"alpha"_s, 0}, {u"bravo"_s, 3}, {u"Twin"_s, -1}}},
                IndexCase{"DifferOnlyInCase",
                          [](ColumnListBox& list) {
                              fill(list, {u"ALPHA"_s, u"Alpha"_s, u"alpha"_s, u"Twin"_s});
                          },
                          {{u"ALPHA"_s, 0},
                           {u"Alpha"_s, 1},
                           {u"alpha"_s, 2},
                           {u"twin"_s, -1},
                           {u"Twin"_s, 3}}},
                IndexCase{"EmptyAndBlankNames",
                          [](ColumnListBox& list) {
                              // The empty text is a name like the others and has its last row at
                              // 2. The trailing blank counts too, so "twin " in row 1 and "twin"
                              // in row 3 stay separate.
                              fill(list, {u""_s, u"twin "_s, u""_s, u"twin"_s});
                          },
                          {{u""_s, 2}, {u"twin "_s, 1}, {u"twin"_s, 3}}},
                IndexCase{"ClearedAndRefilled",
                          [](ColumnListBox& list) {
                              fill(list, {u"alpha"_s, u"bravo"_s, u"twin"_s, u"twin"_s});
                              // Clearing must forget the old rows, not merely hide them: "twin"
                              // was last in row 3 and is in row 0 after the refill, while "alpha"
                              // and "bravo" have to give -1.
                              list.clear();
                              fill(list, {u"twin"_s, u"zulu"_s});
                          },
                          {{u"alpha"_s, -1}, {u"bravo"_s, -1}, {u"twin"_s, 0}, {u"zulu"_s, 1}}},
                IndexCase{"Cleared",
                          [](ColumnListBox& list) {
                              fill(list, {u"alpha"_s, u"bravo"_s});
                              list.clear();
                          },
                          {{u"alpha"_s, -1}, {u"bravo"_s, -1}}},
                IndexCase{"LastOfDuplicatesRemoved",
                          [](ColumnListBox& list) {
                              fill(list, {u"twin"_s, u"alpha"_s, u"twin"_s});
                              // takeItem hands the item over to its caller, hence the delete. With
                              // row 2 gone the answer must fall back to the earlier "twin" in row
                              // 0 rather than become -1.
                              delete list.takeItem(2);
                          },
                          {{u"twin"_s, 0}, {u"alpha"_s, 1}}},
                IndexCase{"RowRemovedBeforeOthers",
                          [](ColumnListBox& list) {
                              fill(list, {u"alpha"_s, u"bravo"_s, u"charlie"_s});
                              // Taking row 0 moves the others up, "bravo" from 1 to 0 and
                              // "charlie" from 2 to 1, so "delta" is appended as row 2. Row
                              // numbers remembered from before the removal would all be one too
                              // high.
                              delete list.takeItem(0);
                              fill(list, {u"delta"_s});
                          },
                          {{u"alpha"_s, -1}, {u"bravo"_s, 0}, {u"charlie"_s, 1}, {u"delta"_s, 2}}},
                IndexCase{"RowInsertedAtTheTop",
                          [](ColumnListBox& list) {
                              fill(list, {u"alpha"_s, u"twin"_s});
                              // The newest "twin" is in row 0, but the older one has been pushed
                              // down from 1 to 2 and still wins: last means lowest in the list,
                              // not added last.
                              list.insertItem(0, u"twin"_s);
                          },
                          {{u"twin"_s, 2}, {u"alpha"_s, 1}}},
                IndexCase{"RowRenamed",
                          [](ColumnListBox& list) {
                              fill(list, {u"alpha"_s, u"twin"_s, u"bravo"_s});
                              // Texts change here through the items, without a call on the list
                              // itself. Row 1 becomes a second "alpha" and so its last row, "twin"
                              // disappears, and "Bravo" no longer answers to "bravo".
                              list.item(1)->setText(u"alpha"_s);
                              list.item(2)->setText(u"Bravo"_s);
                          },
                          {{u"alpha"_s, 1}, {u"twin"_s, -1}, {u"bravo"_s, -1}}},
                IndexCase{"ImageChangesKeepTheIndex",
                          [](ColumnListBox& list) {
                              fill(list, {u"alpha"_s, u"alpha"_s});
                              // An image and a tool tip change an item without touching its text,
                              // so the last "alpha" has to remain row 1.
                              list.setImageIndex(1, 7);
                              list.item(0)->setToolTip(u"why"_s);
                          },
                          {{u"alpha"_s, 1}}}),
        [](const auto& instance) { return std::string(instance.param.name); });

// Row 0 is selected first, so a search would show as a move: "c" could find "charlie" in row 2,
// "br" and "B" could find "bravo" in row 1, and "cherry" is a complete row text.
TEST(ColumnListBox, TypedLettersDoNotSearchTheRows)
{
    ColumnListBox list;
    fill(list, {u"alpha"_s, u"bravo"_s, u"charlie"_s, u"cherry"_s});
    list.resize(200, 100);
    list.show();
    list.setItemIndex(0);
    QSignalSpy clicks(&list, &ColumnListBox::listClicked);
    for (const QString& keys : {u"c"_s, u"br"_s, u"cherry"_s, u"B"_s}) {
        QTest::keyClicks(&list, keys);
        EXPECT_EQ(list.itemIndex(), 0) << keys.toStdString();
    }
    EXPECT_TRUE(clicks.isEmpty());
    QTest::keyClick(&list, Qt::Key_Down); // arrow keys still move the selection
    EXPECT_EQ(list.itemIndex(), 1);
    // The earlier letters gave no signal, so this one belongs to the arrow key alone.
    EXPECT_EQ(clicks.size(), 1);
}

TEST(ColumnListBox, EveryRowTheUserSelectsIsAClickAndNoRowTheProgramSelects)
{
    ColumnListBox list;
    fill(list, {u"alpha"_s, u"bravo"_s, u"charlie"_s, u"delta"_s});
    list.resize(200, 100);
    list.show();
    QList<int> clicked; // the selected row at each click
    // The index is read while the signal is being delivered, so the expected values also require
    // the selection to be up to date before listClicked goes out.
    QObject::connect(&list, &ColumnListBox::listClicked, &list,
                     [&] { clicked.append(list.itemIndex()); });
    // visualItemRect answers in viewport coordinates, which is why the mouse events below go to
    // the viewport and not to the list.
    const auto centre = [&](int row) { return list.visualItemRect(list.item(row)).center(); };

    list.setItemIndex(1);
    list.setItemIndex(-1);
    EXPECT_TRUE(clicked.isEmpty());

    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, centre(0));
    EXPECT_EQ(clicked, QList<int>({0}));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, centre(0)); // again on the selected row
    EXPECT_EQ(clicked, QList<int>({0, 0}));

    // Starts a new record, so that the drag is compared without the two clicks above.
    clicked.clear();
    // Row 0 is still selected, and pressing it adds no entry. The drag then reports 2, 3 and 1 as
    // it reaches them; row 1 appears once although the last move and the release are both on it.
    QTest::mousePress(list.viewport(), Qt::LeftButton, {}, centre(0));
    QTest::mouseMove(list.viewport(), centre(2));
    QTest::mouseMove(list.viewport(), centre(3));
    QTest::mouseMove(list.viewport(), centre(1));
    QTest::mouseRelease(list.viewport(), Qt::LeftButton, {}, centre(1));
    EXPECT_EQ(clicked, QList<int>({2, 3, 1}));
    EXPECT_EQ(list.itemIndex(), 1);
}

TEST(ColumnListBox, APressBelowTheRowsKeepsTheSelectedRow)
{
    ColumnListBox list;
    fill(list, {u"alpha"_s, u"bravo"_s});
    list.resize(200, 100);
    list.show();
    QSignalSpy clicks(&list, &ColumnListBox::listClicked);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                      list.visualItemRect(list.item(1)).center());
    // Three pixels above the viewport's bottom edge lies below the two short rows, so this press
    // meets no item.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, {10, list.viewport()->height() - 3});
    EXPECT_EQ(list.itemIndex(), 1);
    EXPECT_TRUE(list.item(1)->isSelected());
    // The one click is the earlier press on row 1; the press on the empty area adds none.
    EXPECT_EQ(clicks.size(), 1);
}
