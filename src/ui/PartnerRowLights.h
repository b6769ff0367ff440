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
    // Remembers what every row of the list shows now.
    explicit PartnerRowLights(const ColumnListBox& list);

    // Fills the list with the names and gives each partner's row what it showed before.
    void refill(ColumnListBox& list, const QStringList& names) const;

private:
    struct Shown {
        int image;
        int mark;
        QString toolTip;
    };
    QHash<QString, QList<Shown>> shown_;
};

} // namespace Quorvane
