#include "widgets/RecordNavigator.h"

#include "store/table/PartnerTable.h"
#include "widgets/Dialogs.h"

#include <QEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QToolButton>

namespace Quorvane {

using namespace Qt::StringLiterals;

RecordNavigator::RecordNavigator(QWidget* parent)
    : QWidget(parent)
{
    struct Face {
        QString glyph;
        QString hint;
        QString name;
    };
    const Face faces[ButtonCount] = {
            {u"+"_s, u"Insert record"_s, u"InsertButton"_s},
            {u"\u2212"_s, u"Delete record"_s, u"DeleteButton"_s},
            {u"\u25b2"_s, u"Edit record"_s, u"EditButton"_s},
            {u"\u2714"_s, u"Post edit"_s, u"PostButton"_s},
            {u"\u2718"_s, u"Cancel edit"_s, u"CancelButton"_s},
            {u"\u21bb"_s, u"Refresh data"_s, u"RefreshButton"_s},
    };
    // The faces are light whatever the desktop's scheme, so the glyphs are dark on them too: black
    // when available, a grey that still reads at 4.6:1 on the face when not.
    setStyleSheet(u"QToolButton { background: #E2E2E2; border: 1px solid #A0A0A0; color: #000000; }"
                  u"QToolButton:hover { background: #C7C7CA; }"
                  u"QToolButton:pressed { background: #D2D3D8; }"
                  u"QToolButton:disabled { color: #636363; }"_s);
    for (int i = 0; i < ButtonCount; ++i) {
        auto* button = new QToolButton(this);
        button->setText(faces[i].glyph);
        const QKeySequence key = keyOf(Button(i));
        button->setToolTip(
                key.isEmpty()
                        ? faces[i].hint
                        : u"%1 (%2)"_s.arg(faces[i].hint, key.toString(QKeySequence::NativeText)));
        button->setAccessibleName(faces[i].hint); // the glyph alone says nothing to a screen reader
        button->setObjectName(faces[i].name);
        // Tab reaches the buttons, a click leaves the focus in the box being edited.
        button->setFocusPolicy(Qt::TabFocus);
        button->installEventFilter(this);
        connect(button, &QToolButton::clicked, this, [this, i] { press(Button(i)); });
        buttons_[i] = button;
    }
    updateButtons();
}

QKeySequence RecordNavigator::keyOf(Button which)
{
    switch (which) {
    case Insert:
        return QKeySequence(Qt::CTRL | Qt::Key_N);
    case Delete:
        return QKeySequence(Qt::CTRL | Qt::Key_Delete);
    case Post:
        return QKeySequence(Qt::CTRL | Qt::Key_S);
    default:
        return {};
    }
}

bool RecordNavigator::pressKey(const QKeyEvent* event)
{
    const QKeySequence pressed(event->keyCombination());
    for (const Button which : {Insert, Delete, Post}) {
        if (pressed != keyOf(which))
            continue;
        // A disabled button (or navigator) takes the key and does nothing, as its click would.
        if (buttons_[which]->isEnabled() && buttons_[which]->isVisible())
            buttons_[which]->click();
        return true;
    }
    return false;
}

bool RecordNavigator::eventFilter(QObject* watched, QEvent* event)
{
    // Space presses a focused tool button already; Return and Enter do as in a dialog.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        auto* button = qobject_cast<QToolButton*>(watched);
        if (button && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            button->click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void RecordNavigator::setTable(PartnerTable* table)
{
    table_ = table;
    connect(table_, &PartnerTable::stateChanged, this, &RecordNavigator::updateButtons);
    connect(table_, &PartnerTable::recordChanged, this, &RecordNavigator::updateButtons);
    updateButtons();
}

void RecordNavigator::resizeEvent(QResizeEvent*)
{
    for (int i = 0; i < ButtonCount; ++i) {
        // Each edge is computed from the full width, so rounding never adds up to a gap: at width
        // 100 the first buttons span 0 to 16 and 16 to 33, and the last one ends at 100.
        const int left = width() * i / ButtonCount;
        const int right = width() * (i + 1) / ButtonCount;
        buttons_[i]->setGeometry(left, 0, right - left, height());
    }
}

void RecordNavigator::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange)
        updateButtons();
    QWidget::changeEvent(event);
}

void RecordNavigator::updateButtons()
{
    const bool usable = table_ && table_->isActive();
    // A table that cannot be written is only read again.
    const bool writable = usable && !table_->isReadOnly();
    const bool editing = usable && table_->isEditing();
    buttons_[Insert]->setEnabled(writable);
    buttons_[Refresh]->setEnabled(usable);
    buttons_[Edit]->setEnabled(writable && !editing);
    buttons_[Post]->setEnabled(writable && editing);
    buttons_[Cancel]->setEnabled(writable && editing);
    buttons_[Delete]->setEnabled(writable && !table_->isEmpty());
}

// The question is about the record shown when it was asked: should the table have moved while
// it was open, that record is found again and deleted, or nothing is when it is gone.
void RecordNavigator::deleteAsked()
{
    // A record under edit or insert is the one deleted, as it was asked about.
    const bool editing = table_->isEditing();
    // The empty identity is never looked up: with editing set, the goTo below is skipped.
    const RecordIdentity asked = editing ? RecordIdentity() : table_->currentIdentity();
    if (Dialogs::ask(this, u"Confirm"_s, u"Delete record?"_s, QMessageBox::Ok | QMessageBox::Cancel,
                     QMessageBox::Question)
        != QMessageBox::Ok)
        return;
    // A check run that began meanwhile has locked the navigator: nothing is deleted under it.
    if (!isEnabled() || (!editing && !table_->goTo(asked)))
        return;
    table_->deleteRecord();
}

void RecordNavigator::press(Button which)
{
    runGuarded(
            [&] {
                switch (which) {
                case Insert:
                    table_->insert();
                    break;
                case Delete:
                    deleteAsked();
                    break;
                case Edit:
                    table_->edit();
                    break;
                case Post:
                    table_->post();
                    break;
                case Cancel:
                    table_->cancel();
                    break;
                case Refresh:
                    table_->refresh();
                    break;
                case ButtonCount:
                    break;
                }
            },
            this);
    updateButtons();
}

} // namespace Quorvane
