/*
 * Tests whether an event is an Esc press inside a given window.
 */
#include "widgets/FormControls.h"

#include <QKeyEvent>
#include <QWidget>

namespace Quorvane {

namespace FormControls {

bool isEscapeIn(const QWidget* window, QObject* watched, QEvent* event)
{
    // The type checks come first because they make both casts valid.
    return event->type() == QEvent::KeyPress && watched->isWidgetType()
            && static_cast<QWidget*>(watched)->window() == window
            && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape;
}

} // namespace FormControls

} // namespace Quorvane
