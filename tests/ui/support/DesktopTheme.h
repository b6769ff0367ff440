#pragma once

#include <QFont>
#include <QPalette>

// The face and colours the desktop's platform theme gave the application as it started, before
// any test set its own (kept by the desktop tests' main).
namespace DesktopTheme {
QFont font();
QPalette palette();
// Sets them again, as the theme does after the program has set up its look.
void apply();
} // namespace DesktopTheme
