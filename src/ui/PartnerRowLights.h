#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace Quorvane {

class ColumnListBox;

// What the partner list shows of each partner beside its name (its light, its trade mark and the
// reason in its tooltip), kept through a refill of the list: each goes back to the row of the
// partner of that name, twins by their place among each other. A partner new to the list starts
// without any.
class PartnerRowLights
{
public:
    // Remembers what every row of the list shows now, or the rows from up to (not including) to.
    explicit PartnerRowLights(const ColumnListBox& list);
    PartnerRowLights(const ColumnListBox& list, int from, int to);

    // Fills the list with the names and gives each partner's row what it showed before.
    void refill(ColumnListBox& list, const QStringList& names) const;

    // Brings the list to the names by changing only the rows between the first and the last
    // that differ, which is a few rows when another program added, removed or renamed a few
    // partners; a difference over much of the list refills it whole. Either way every partner
    // keeps what its row showed.
    static void follow(ColumnListBox& list, const QStringList& names);
    // Beyond this many rows taken away and put in, refilling the whole list costs less.
    static constexpr int kMaxRowChanges = 256;

private:
    struct Shown {
        int image;
        int mark;
        QString toolTip;
    };
    // Gives the rows from first on, which hold the names, what the partners' rows showed.
    void give(ColumnListBox& list, int first, const QStringList& names) const;

    QHash<QString, QList<Shown>> shown_;
};

} // namespace Quorvane
