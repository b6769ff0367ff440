#pragma once

#include <QHeaderView>

namespace Quorvane {

// The titles over the partner list: "Min / Pref" centred over the column of status images,
// 60 pixels wide, and "Name" over the rest. The sections cannot be clicked, moved or resized;
// the header only names the list's columns. The main window's form description places it.
class PartnerListHeader : public QHeaderView
{
    Q_OBJECT

public:
    explicit PartnerListHeader(QWidget* parent = nullptr);
};

} // namespace Quorvane
