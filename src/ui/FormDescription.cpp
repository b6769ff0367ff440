/*
 * Both helpers act on widgets that already exist, so they run after setupUi; an HTML button
 * created later gets no picture container from givePictures.
 */
#include "ui/FormDescription.h"

#include "widgets/HtmlButton.h"

#include <QLabel>

namespace Quorvane {

namespace FormDescription {

void fitCaptions(std::initializer_list<QLabel*> labels)
{
    for (QLabel* label : labels) {
        label->setAttribute(Qt::WA_TranslucentBackground);
        label->adjustSize();
    }
}

void givePictures(QWidget* window, PictureContainer* pictures)
{
    for (HtmlButton* button : window->findChildren<HtmlButton*>())
        button->setPictureContainer(pictures);
}

} // namespace FormDescription

} // namespace Quorvane
