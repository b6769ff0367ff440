/*
 * Saves each row's image, mark and tooltip under the partner's name and puts them back after the
 * list's names change. Entries of one name are kept in row order, so the second row of a name gets
 * the second entry back. follow narrows the work to the rows that differ and falls back on refill
 * when they are many.
 */
#include "ui/PartnerRowLights.h"

#include "widgets/ColumnListBox.h"

#include <QScopeGuard>

namespace Quorvane {

PartnerRowLights::PartnerRowLights(const ColumnListBox& list)
    : PartnerRowLights(list, 0, list.count())
{
}

PartnerRowLights::PartnerRowLights(const ColumnListBox& list, int from, int to)
{
    for (int row = from; row < to; ++row)
        shown_[list.rowText(row)].append(
                {list.imageIndex(row), list.markIndex(row), list.item(row)->toolTip()});
}

void PartnerRowLights::refill(ColumnListBox& list, const QStringList& names) const
{
    list.beginUpdate();
    const auto endUpdate = qScopeGuard([&list] { list.endUpdate(); });
    list.setRows(names);
    give(list, 0, names);
}

void PartnerRowLights::give(ColumnListBox& list, int first, const QStringList& names) const
{
    QHash<QString, int> twinsSeen;
    for (int i = 0; i < names.size(); ++i) {
        // For the names A, B, A this gives 0, 0, 1. A twin beyond those saved is skipped and keeps
        // what a new row has.
        const int twin = twinsSeen[names.at(i)]++;
        const QList<Shown> before = shown_.value(names.at(i));
        if (twin >= before.size())
            continue;
        const int row = first + i;
        list.setImageIndex(row, before.at(twin).image);
        list.setMarkIndex(row, before.at(twin).mark);
        list.item(row)->setToolTip(before.at(twin).toolTip);
    }
}

void PartnerRowLights::follow(ColumnListBox& list, const QStringList& names)
{
    const int oldCount = list.count();
    const int newCount = int(names.size());
    int same = 0; // rows alike at the start
    while (same < oldCount && same < newCount && list.rowText(same) == names.at(same))
        ++same;
    int sameAtEnd = 0;
    // Rows already matched at the start are not matched again: going from A, A to A gives same 1
    // and sameAtEnd 0, so one row is removed.
    while (sameAtEnd < oldCount - same && sameAtEnd < newCount - same
           && list.rowText(oldCount - 1 - sameAtEnd) == names.at(newCount - 1 - sameAtEnd))
        ++sameAtEnd;
    const int oldEnd = oldCount - sameAtEnd;
    const int newEnd = newCount - sameAtEnd;
    // A renamed row counts twice, once removed and once inserted, so 130 renamed in a block make
    // 260 and refill the list.
    if ((oldEnd - same) + (newEnd - same) > kMaxRowChanges) {
        PartnerRowLights(list).refill(list, names);
        return;
    }
    // Twins are counted among the changed rows alone, the same on both sides: the rows before
    // them are the same in both.
    const PartnerRowLights before(list, same, oldEnd);
    const QStringList changed = names.mid(same, newEnd - same);
    list.beginUpdate();
    const auto endUpdate = qScopeGuard([&list] { list.endUpdate(); });
    // Going from the bottom up keeps the numbers of the rows still to be removed valid.
    for (int row = oldEnd - 1; row >= same; --row)
        list.removeRowAt(row);
    for (int i = 0; i < changed.size(); ++i)
        list.insertRowAt(same + i, changed.at(i));
    before.give(list, same, changed);
}

} // namespace Quorvane
