#pragma once

#include <QWidget>

class QToolButton;

namespace Quorvane {

class PartnerTable;

// Six buttons that act on the table's current record: Insert, Delete, Edit, Post, Cancel and
// Refresh, each available only when it makes sense in the table's state. Delete asks first.
class RecordNavigator : public QWidget
{
    Q_OBJECT

public:
    enum Button {
        Insert,
        Delete,
        Edit,
        Post,
        Cancel,
        Refresh,
        ButtonCount
    };

    explicit RecordNavigator(PartnerTable* table, QWidget* parent = nullptr);

    QToolButton* button(Button which) const { return buttons_[which]; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void updateButtons();
    void press(Button which);
    void deleteAsked();

    PartnerTable* table_;
    QToolButton* buttons_[ButtonCount] = {};
};

} // namespace Quorvane
