#include "ui/PartnerRowLights.h"

#include "widgets/ColumnListBox.h"

#include <QScopeGuard>

namespace Quorvane {

PartnerRowLights::PartnerRowLights(const ColumnListBox& list)
{
    for (int row = 0; row < list.count(); ++row)
        shown_[list.rowText(row)].append(
                {list.imageIndex(row), list.markIndex(row), list.item(row)->toolTip()});
}

void PartnerRowLights::refill(ColumnListBox& list, const QStringList& names) const
{
    list.beginUpdate();
    const auto endUpdate = qScopeGuard([&list] { list.endUpdate(); });
    list.setRows(names);
    QHash<QString, int> twinsSeen;
    for (int row = 0; row < names.size(); ++row) {
        const int twin = twinsSeen[names.at(row)]++;
        const QList<Shown> before = shown_.value(names.at(row));
        if (twin >= before.size())
            continue;
        list.setImageIndex(row, before.at(twin).image);
        list.setMarkIndex(row, before.at(twin).mark);
        list.item(row)->setToolTip(before.at(twin).toolTip);
    }
}

} // namespace Quorvane
