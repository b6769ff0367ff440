#pragma once

#include <QColor>
#include <QRect>
#include <QString>
#include <initializer_list>
#include <utility>

class QEvent;
class QLabel;
class QObject;
class QWidget;

namespace Quorvane {

class HtmlButton;
class PictureContainer;

// Building a window's controls from its layout: each control gets its name and its place, the
// way both of the program's windows describe them.
namespace FormControls {

// Names a new control and puts it in its place.
template <typename Control>
Control* place(Control* control, const QString& name, const QRect& geometry);

// A transparent label sized to its text, with its top-left corner at left, top.
QLabel* label(QWidget* parent, const QString& name, const QString& text, int left, int top,
              const QColor& color = {}, bool bold = false);

// A button whose HTML caption finds its pictures in the window's picture container. A screen
// reader names it by the caption's words; a caption of pictures alone needs a name set.
HtmlButton* htmlButton(QWidget* parent, const QString& name, const QString& caption,
                       const QRect& geometry, PictureContainer* pictures);

// Makes each label, found by its name among the parent's children, the caption of the control
// beside it: a screen reader then names the control by the label's text.
void setBuddies(QWidget* parent, std::initializer_list<std::pair<QString, QWidget*>> labelled);

// Key preview: whether the event is Esc pressed in any control of window.
bool isEscapeIn(const QWidget* window, QObject* watched, QEvent* event);

} // namespace FormControls

template <typename Control>
Control* FormControls::place(Control* control, const QString& name, const QRect& geometry)
{
    control->setObjectName(name);
    control->setGeometry(geometry);
    return control;
}

} // namespace Quorvane
