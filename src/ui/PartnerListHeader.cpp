/*
 * Sets up a two-column header whose titles and alignments come from a small item model that holds
 * no rows.
 */
#include "ui/PartnerListHeader.h"

#include <QStandardItemModel>

namespace Quorvane {

using namespace Qt::StringLiterals;

PartnerListHeader::PartnerListHeader(QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent)
{
    auto* sections = new QStandardItemModel(0, 2, this);
    sections->setHorizontalHeaderLabels({u"Min / Pref"_s, u"Name"_s});
    // The sections exist only once the model is set, so resizing them has to come after this.
    setModel(sections);
    setSectionsClickable(false);
    setSectionsMovable(false);
    setSectionResizeMode(QHeaderView::Fixed);
    setStretchLastSection(true);
    resizeSection(0, 60);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    sections->setHeaderData(0, Qt::Horizontal, int(Qt::AlignCenter), Qt::TextAlignmentRole);
}

} // namespace Quorvane
