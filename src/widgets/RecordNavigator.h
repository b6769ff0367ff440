#pragma once

#include <QWidget>

class QToolButton;

namespace Quorvane {

class PartnerTable;

// Six buttons that act on the table's current record: Insert, Delete, Edit, Post, Cancel and
// Refresh, each available only when it makes sense in the table's state. Delete asks first.
// A window's form description makes the navigator; the window gives it the table, and until
// then every button is off.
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

    explicit RecordNavigator(QWidget* parent = nullptr);
    // The table the buttons act on, once.
    void setTable(PartnerTable* table);

    QToolButton* button(Button which) const { return buttons_[which]; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void updateButtons();
    void press(Button which);
    void deleteAsked();

    PartnerTable* table_ = nullptr;
    QToolButton* buttons_[ButtonCount] = {};
};

} // namespace Quorvane
