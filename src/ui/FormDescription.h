#pragma once

#include <initializer_list>

class QLabel;
class QWidget;

namespace Quorvane {

class PictureContainer;

// What a window built from its Designer form description (its .ui file) still needs once
// setupUi has made its controls: the parts a form description cannot hold, done the same way for
// every window of the program.
namespace FormDescription {

// The caption labels: transparent over the panel behind them, and sized to their text as the
// window's face draws it (the .ui file holds the size they have with the program's face).
void fitCaptions(std::initializer_list<QLabel*> labels);

// Every HTML button of the window finds the pictures of its caption in the container.
void givePictures(QWidget* window, PictureContainer* pictures);

} // namespace FormDescription

} // namespace Quorvane
