/*
 * Centres a window through an event filter that waits for its first Show event, then takes itself
 * off and deletes itself. The area is a callback, so it is evaluated at that moment and not when
 * the centring is set up.
 */
#include "widgets/WindowCentring.h"

#include <QEvent>
#include <QMargins>
#include <QWidget>

namespace Quorvane {

namespace {
QMargins frameOf(const QWidget* window)
{
    const QRect outer = window->frameGeometry();
    const QRect inner = window->geometry();
    return QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                    outer.right() - inner.right(), outer.bottom() - inner.bottom());
}
} // namespace

WindowCentring::WindowCentring(QWidget* window, Area area, const QWidget* owner)
    : QObject(window)
    , window_(window)
    , area_(std::move(area))
    , owner_(owner)
{
    window->installEventFilter(this);
}

void WindowCentring::onFirstShow(QWidget* window, Area area, const QWidget* owner)
{
    new WindowCentring(window, std::move(area), owner);
}

void WindowCentring::centre(QWidget* window, const QRect& area, const QWidget* owner)
{
    QMargins frame = frameOf(window);
    // A window's position is that of its frame; while the frame is not known, the window itself
    // is put there and the frame comes around it.
    QPoint unframed;
    if (frame.isNull() && owner) {
        frame = frameOf(owner);
        unframed = QPoint(frame.left(), frame.top());
    }
    // In an area 1000 wide from 0, a window of 400 with a guessed frame of 10 on each side has an
    // outer width of 420: left is 290, and unframed moves the window itself to 300.
    const QSize outer = window->size().grownBy(frame);
    window->move(QPoint(area.left() + (area.width() - outer.width()) / 2,
                        area.top() + (area.height() - outer.height()) / 2)
                 + unframed);
}

bool WindowCentring::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != window_ || event->type() != QEvent::Show || shown_)
        return false;
    shown_ = true;
    window_->removeEventFilter(this);
    if (owner_)
        window_->setScreen(owner_->screen());
    centre(window_, area_(), owner_);
    // Deletion waits for the event loop, as this object's own eventFilter is still running.
    deleteLater();
    return false;
}

} // namespace Quorvane
