#pragma once

#include <QFont>
#include <QPalette>

class QWidget;

namespace Quorvane {

// The look both windows are laid out for: an 8 point face 11 pixels high with Arial's metrics,
// and the light colours that their fixed panel colours assume (black text on white boxes and
// light grey panels). A desktop's platform theme sets its own application font and palette once
// the program runs; a window that keeps this look has both set on itself, so the theme's choice
// no longer reaches it or its controls. Only the selection colours still follow the desktop.
class FormLook
{
public:
    // The face, with every property set, so that no part of an application font mixes in.
    static QFont font();
    // The light colours; the highlight colours are left to the application's palette.
    static QPalette palette();

    // Gives the window and every control in it this look, whatever the application's font and
    // palette are now or become.
    static void keep(QWidget* window);
};

} // namespace Quorvane
