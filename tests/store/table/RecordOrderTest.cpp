#include "store/table/RecordOrder.h"
#include "store/table/NameOrder.h"
#include "support/QtPrinters.h"

#include <QRandomGenerator>
#include <algorithm>
#include <gtest/gtest.h>

using namespace Quorvane;

using namespace Qt::StringLiterals;

namespace {
struct Entry {
    qint64 rowid;
    QVariant name;
};

RecordOrder orderOf(QList<Entry> entries)
{
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return NameOrder::sortsBefore(a.name, a.rowid, b.name, b.rowid);
    });
    RecordOrder order;
    for (const Entry& entry : entries)
        order.append(entry.rowid, entry.name);
    return order;
}

// The order must hold exactly the model's records, sorted, each found at its position.
void expectSame(const RecordOrder& order, const QList<Entry>& model)
{
    const RecordOrder expected = orderOf(model);
    ASSERT_EQ(order.size(), expected.size());
    for (int pos = 0; pos < order.size(); ++pos) {
        SCOPED_TRACE(pos);
        EXPECT_EQ(order.rowidAt(pos), expected.rowidAt(pos));
        EXPECT_EQ(order.nameTexts().at(pos), expected.nameTexts().at(pos));
        EXPECT_EQ(order.positionOf(order.rowidAt(pos)), pos);
    }
}
} // namespace

TEST(RecordOrder, PostsAndDeletesKeepTheNameOrderAndThePositions)
{
    QRandomGenerator random(20240229);
    QList<Entry> model;
    qint64 nextRowid = 1;
    for (; nextRowid <= 40; ++nextRowid)
        model.append({nextRowid, u"n%1"_s.arg(random.bounded(15))});
    RecordOrder order = orderOf(model);
    for (int step = 0; step < 400; ++step) {
        SCOPED_TRACE(step);
        const QString name = u"n%1"_s.arg(random.bounded(15));
        const int choice = int(random.bounded(3));
        if (choice == 0 || order.isEmpty()) {
            order.placeRecord(-1, nextRowid, name);
            model.append({nextRowid++, name});
        } else {
            const int pos = int(random.bounded(order.size()));
            const qint64 rowid = order.rowidAt(pos);
            const auto entry = std::find_if(model.begin(), model.end(),
                                            [&](const Entry& e) { return e.rowid == rowid; });
            if (choice == 1) {
                order.placeRecord(pos, rowid, name);
                entry->name = name;
            } else {
                order.removeRecord(pos);
                model.erase(entry);
                EXPECT_EQ(order.positionOf(rowid), -1);
            }
        }
        expectSame(order, model);
        if (testing::Test::HasFailure())
            return;
    }
}

TEST(RecordOrder, IdentityCountsEarlierRecordsOfTheSameName)
{
    const RecordOrder order
            = orderOf({{5, u"b"_s}, {1, u"a"_s}, {9, u"b"_s}, {7, u"b"_s}, {2, u"c"_s}});
    const RecordIdentity third = order.identityAt(3);
    EXPECT_EQ(third.rowid, 9);
    EXPECT_EQ(third.name, QVariant(u"b"_s));
    EXPECT_EQ(third.twin, 2);
    EXPECT_EQ(order.identityAt(0).twin, 0);
    EXPECT_FALSE(order.identityAt(-1).isValid());
    EXPECT_FALSE(order.identityAt(5).isValid());
}

TEST(RecordOrder, LocateFindsARenumberedRecordAmongThoseOfItsName)
{
    const RecordOrder before = orderOf({{1, u"a"_s}, {2, u"b"_s}, {3, u"b"_s}, {4, u"c"_s}});
    const RecordIdentity secondB = before.identityAt(2);
    const RecordIdentity lastC = before.identityAt(3);
    // Row ids given anew, the way a maintenance run gives them; one record of "b" gone.
    const RecordOrder after = orderOf({{11, u"a"_s}, {12, u"b"_s}, {13, u"c"_s}, {2, u"d"_s}});

    EXPECT_EQ(before.locate(secondB), 2);
    EXPECT_EQ(after.locate(lastC), 2);
    // Only one "b" is left, so the second is taken to be that one.
    EXPECT_EQ(after.locate(secondB), 1);
    // A row id that now holds another name does not count.
    EXPECT_EQ(after.locate(before.identityAt(1)), 1);
    // A name that is gone: the place of the record after it, or past the end.
    EXPECT_EQ(after.locate({99, u"bb"_s, 0}), 2);
    EXPECT_EQ(after.locate({99, u"z"_s, 0}), 4);
}

TEST(RecordOrder, AnotherOrderThanNameOrderIsNotKeptInPlace)
{
    RecordOrder order;
    order.append(1, u"a"_s);
    order.append(2, u"b"_s);
    EXPECT_TRUE(order.updatesInPlace());
    // As a table declared with a case-blind collation gives them.
    order.append(3, u"B"_s);
    EXPECT_FALSE(order.updatesInPlace());
    EXPECT_EQ(order.locate({99, u"B"_s, 0}), 2);
    EXPECT_TRUE(order.hasNameAt(2, u"B"_s));
    EXPECT_FALSE(order.hasNameAt(3, u"B"_s));
    order.clear();
    EXPECT_TRUE(order.isEmpty());
    EXPECT_TRUE(order.updatesInPlace());
}
