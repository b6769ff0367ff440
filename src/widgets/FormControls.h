#pragma once

class QEvent;
class QObject;
class QWidget;

namespace Quorvane {

// What the program's windows share about their controls beyond their form files: the key
// preview that lets a window see a key pressed in any of its controls first.
namespace FormControls {

// Key preview: whether the event is Esc pressed in any control of window.
bool isEscapeIn(const QWidget* window, QObject* watched, QEvent* event);

} // namespace FormControls

} // namespace Quorvane
