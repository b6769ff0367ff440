#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;

namespace Quorvane {

// Centres a window, frame included, on an area when it is first shown, on the screen of the window
// it belongs with (its owner). Until the window system has framed the window its frame is not
// known: it is then guessed from the owner's, which the window manager draws alike. Centring again
// once the real frame is known was tried and left out: moving a window the manager has just
// mapped raced with the manager's own placement. After its first showing the window stays where
// the user puts it.
class WindowCentring : public QObject
{
public:
    using Area = std::function<QRect()>;

    // The centring lives as long as the window; area is asked each time it centres.
    static void onFirstShow(QWidget* window, Area area, const QWidget* owner);

    // Moves the window so that its frame (or, before it has one, the owner's frame) is centred
    // on area.
    static void centre(QWidget* window, const QRect& area, const QWidget* owner);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    WindowCentring(QWidget* window, Area area, const QWidget* owner);

    QWidget* window_;
    Area area_;
    QPointer<const QWidget> owner_;
    bool shown_ = false;
};

} // namespace Quorvane
