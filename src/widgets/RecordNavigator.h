#pragma once

#include <QWidget>

class QKeyEvent;
class QKeySequence;
class QToolButton;

namespace Quorvane {

class PartnerTable;

// Six buttons that act on the table's current record: Insert, Delete, Edit, Post, Cancel and
// Refresh, each available only when it makes sense in the table's state (a table that
// cannot be written offers only Refresh). Delete asks first.
// A window's form description makes the navigator; the window gives it the table, and until
// then every button is off. Tab reaches the buttons, Space and Return press the focused one, and
// Insert, Post and Delete have keys of their own (Ctrl+N, Ctrl+S, Ctrl+Delete) that the window
// hands over with pressKey.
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
    // The key that presses the button, or an empty sequence.
    static QKeySequence keyOf(Button which);
    // Presses the button whose key this is and says whether it was one of the keys.
    bool pressKey(const QKeyEvent* event);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateButtons();
    void press(Button which);
    void deleteAsked();

    PartnerTable* table_ = nullptr;
    QToolButton* buttons_[ButtonCount] = {};
};

} // namespace Quorvane
