#include "ui/PartnerRowLights.h"
#include "widgets/ColumnListBox.h"

#include <QListWidgetItem>
#include <gtest/gtest.h>

using namespace Quorvane;

using namespace Qt::StringLiterals;

// The partner list brought to the table's names as another program changed them: every partner
// keeps its light, mark and tooltip, and only the rows that differ are made anew.
namespace {

struct FollowCase {
    const char* name;
    QStringList before;
    QStringList after;
    int keptItems; // rows at the start and the end that keep their very row (not made anew)
};

void PrintTo(const FollowCase& c, std::ostream* os)
{
    *os << c.name;
}

QStringList names(int count, const QString& prefix = u"p"_s)
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list.append(u"%1%2"_s.arg(prefix).arg(i, 4, 10, QChar(u'0')));
    return list;
}

// The light a partner shows in this test: one of its own, from the partner and its place among
// twins, so that a light given to the wrong partner shows.
int lightOf(const QString& name, int twin)
{
    return int(qHash(name) % 7 + 1 + uint(twin)) % 8;
}

class RowLightsFollow : public ::testing::TestWithParam<FollowCase>
{ };

} // namespace

TEST_P(RowLightsFollow, EveryPartnerKeepsItsLightAndTheRestStays)
{
    const FollowCase& c = GetParam();
    ColumnListBox list;
    list.setRows(c.before);
    QHash<QString, int> twins;
    for (int row = 0; row < list.count(); ++row) {
        const QString name = list.rowText(row);
        const int twin = twins[name]++;
        list.setImageIndex(row, lightOf(name, twin));
        list.setMarkIndex(row, twin % 2);
        list.item(row)->setToolTip(name + u" tip"_s);
    }
    QList<QListWidgetItem*> items;
    for (int row = 0; row < list.count(); ++row)
        items.append(list.item(row));

    PartnerRowLights::follow(list, c.after);

    QStringList shown;
    for (int row = 0; row < list.count(); ++row)
        shown.append(list.rowText(row));
    ASSERT_EQ(shown, c.after);
    // A partner that was there keeps its own; a new one starts with none.
    QHash<QString, int> seenBefore;
    for (const QString& name : c.before)
        ++seenBefore[name];
    twins.clear();
    for (int row = 0; row < list.count(); ++row) {
        const QString name = list.rowText(row);
        const int twin = twins[name]++;
        SCOPED_TRACE(name.toStdString());
        if (twin < seenBefore.value(name)) {
            EXPECT_EQ(list.imageIndex(row), lightOf(name, twin));
            EXPECT_EQ(list.markIndex(row), twin % 2);
            EXPECT_EQ(list.item(row)->toolTip(), name + u" tip"_s);
        } else {
            EXPECT_EQ(list.imageIndex(row), 0);
            EXPECT_EQ(list.markIndex(row), -1);
            EXPECT_TRUE(list.item(row)->toolTip().isEmpty());
        }
    }
    int kept = 0;
    for (int row = 0; row < list.count(); ++row)
        kept += items.contains(list.item(row)) ? 1 : 0;
    EXPECT_EQ(kept, c.keptItems);
    // The list still finds its rows by name.
    for (const QString& name : c.after) {
        EXPECT_EQ(list.indexOf(name), int(c.after.lastIndexOf(name)));
    }
}

INSTANTIATE_TEST_SUITE_P(
        Changes, RowLightsFollow,
        ::testing::Values(
                FollowCase{"OneAddedInTheMiddle", names(10),
                           names(5) + QStringList{u"p0004a"_s} + names(10).mid(5), 10},
                FollowCase{"OneAddedFirst", names(10), QStringList{u"a"_s} + names(10), 10},
                FollowCase{"OneAddedLast", names(10), names(10) + QStringList{u"q"_s}, 10},
                FollowCase{"OneDeleted", names(10), names(4) + names(10).mid(5), 9},
                FollowCase{"RenamedInPlace", names(6),
                           QStringList{u"p0000"_s, u"p0001"_s, u"p0002x"_s, u"p0003"_s, u"p0004"_s,
                                       u"p0005"_s},
                           5},
                FollowCase{"RenamedToTheEnd", names(6), names(6).mid(1) + QStringList{u"z"_s}, 0},
                FollowCase{"TwinAdded", QStringList{u"a"_s, u"b"_s, u"b"_s, u"c"_s},
                           QStringList{u"a"_s, u"b"_s, u"b"_s, u"b"_s, u"c"_s}, 4},
                FollowCase{"TwinDeleted", QStringList{u"a"_s, u"b"_s, u"b"_s, u"c"_s},
                           QStringList{u"a"_s, u"b"_s, u"c"_s}, 3},
                FollowCase{"AllGone", names(5), QStringList{}, 0},
                FollowCase{"FromEmpty", QStringList{}, names(3), 0},
                FollowCase{"NothingChanged", names(8), names(8), 8},
                // More rows change than a refill costs: the whole list is made anew.
                FollowCase{"ManyChangedRefillsWhole", names(600), names(600, u"q"_s), 0},
                FollowCase{"ManyAddedAmongKeptOnesRefillsWhole", names(20),
                           names(10) + names(300, u"p0009z"_s) + names(20).mid(10), 0}),
        [](const ::testing::TestParamInfo<FollowCase>& row) { return row.param.name; });
