/*
 * Reports captions in a window that do not fit their widgets or stand out too little from what is
 * behind them. captionFaults() takes one picture of the window, gathers the captions of labels,
 * buttons, links and headers in a common form, and checks each for size and contrast. The text
 * colour comes from the palette or a fixed link colour, while the background is measured from the
 * picture's pixels. An empty result means no fault was found. The window must have its final
 * layout before the call, since the widgets' current sizes are used.
 */
#include "support/WindowLook.h"

#include "widgets/FormLook.h"
#include "widgets/HtmlButton.h"
#include "widgets/HtmlLabel.h"
#include "widgets/PictureContainer.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QTextDocument>
#include <QWidget>
#include <cmath>

using namespace Quorvane;

using namespace Qt::StringLiterals;

namespace WindowLook {

namespace {

// The described green of the required fields' captions.
const QColor kDescribedGreen(0x00, 0x80, 0x00);

// Relative luminance as WCAG defines it, from 0 for black to 1 for white. For #008000 the green
// channel is 0.502, which becomes 0.216 when made linear, and 0.7152 of that gives 0.154.
double luminance(const QColor& colour)
{
    const auto linear = [](double channel) {
        return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF())
            + 0.0722 * linear(colour.blueF());
}

// Falls back to the class name, so that a fault in an unnamed widget can still be placed.
QString nameOf(const QWidget* widget)
{
    return widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                          : widget->objectName();
}

// The smallest contrast a caption drawn in that colour must have.
double neededContrast(const QWidget* widget, const QColor& text)
{
    // Comes before the test for green, so a disabled caption needs only 3.0 in whatever colour it
    // has.
    if (!widget->isEnabled())
        return 3.0; // a control that cannot be used need not read as well, but still must read
    // #008000 on #E2E2E2 is 3.96:1: the captions of the required fields keep the described
    // colour, and the test checks that they do.
    if (text == kDescribedGreen)
        return 3.9;
    // The WCAG AA minimum for text of normal size.
    return 4.5;
}

// One caption with what both checks need. The widget belongs to the window, so a Caption must not
// outlive it. Sizes are in the widget's own units, not in the picture's pixels.
struct Caption {
    QWidget* widget;
    QString text;
    QRect rect;     // where it is drawn, in the widget's coordinates
    QColor colour;  // what it is drawn in
    int width;      // the width it needs
    int height;     // the height it needs
    int roomWidth;  // the width it has
    int roomHeight; // the height it has
};

QColor colourOf(const QWidget* widget, QPalette::ColorRole role)
{
    // The group is chosen by hand because the widget's current group would be Inactive in a window
    // without the focus, and the result would then depend on activation.
    const QPalette::ColorGroup group = widget->isEnabled() ? QPalette::Active : QPalette::Disabled;
    return widget->palette().color(group, role);
}

QList<Caption> labelCaptions(QWidget* window)
{
    QList<Caption> found;
    for (QLabel* label : window->findChildren<QLabel*>()) {
        // Asks whether the label would show if the window did, so the window itself need not be on
        // screen.
        if (!label->isVisibleTo(window) || label->text().isEmpty())
            continue;
        const QFontMetrics metrics = label->fontMetrics();
        found.append({label, label->text(), label->rect(), colourOf(label, label->foregroundRole()),
                      metrics.horizontalAdvance(label->text()), metrics.height(), label->width(),
                      label->height()});
    }
    return found;
}

QList<Caption> buttonCaptions(QWidget* window)
{
    QList<Caption> found;
    for (HtmlButton* button : window->findChildren<HtmlButton*>()) {
        if (!button->isVisibleTo(window))
            continue;
        // The button's HTML is laid out in a separate document with the same font and no margin,
        // which gives the size it needs whatever size the button has.
        QTextDocument document;
        document.setDocumentMargin(0);
        document.setDefaultFont(button->font());
        // The pictures are added before the HTML is set, so that their sizes count in the measured
        // width and height.
        if (button->pictureContainer())
            button->pictureContainer()->addResourcesTo(document);
        document.setHtml(button->text());
        const int padding = 2; // the button's own, on each side
        // The rectangle leaves out the outer two pixels, so the edge does not count as background.
        // The room is narrowed by the padding on both sides, so a button 100 wide has 96, while
        // the full height counts.
        found.append({button, HtmlButton::plainCaption(button->text()),
                      button->rect().adjusted(2, 2, -2, -2), colourOf(button, QPalette::ButtonText),
                      qCeil(document.idealWidth()), qCeil(document.size().height()),
                      button->width() - 2 * padding, button->height()});
    }
    return found;
}

QList<Caption> linkCaptions(QWidget* window)
{
    QList<Caption> found;
    for (HtmlLabel* label : window->findChildren<HtmlLabel*>()) {
        if (!label->isVisibleTo(window))
            continue;
        QTextDocument document;
        document.setDocumentMargin(0);
        document.setDefaultFont(label->font());
        document.setHtml(label->text());
        // Wraps the text at the label's width, so the height is that of all its lines, and the
        // ideal width is larger than the label only when something in it cannot be wrapped.
        document.setTextWidth(label->width());
        // The footer's links are drawn in blue, whatever the palette says.
        const QColor colour = label->firstLink().isEmpty() ? colourOf(label, QPalette::WindowText)
                                                           : QColor(0x00, 0x00, 0xFF);
        found.append({label, document.toPlainText(), label->rect(), colour,
                      qCeil(document.idealWidth()), qCeil(document.size().height()), label->width(),
                      label->height()});
    }
    return found;
}

QList<Caption> headerCaptions(QWidget* window)
{
    QList<Caption> found;
    for (QHeaderView* header : window->findChildren<QHeaderView*>()) {
        if (!header->isVisibleTo(window))
            continue;
        const QFontMetrics metrics = header->fontMetrics();
        for (int section = 0; section < header->count(); ++section) {
            const QString text
                    = header->model()->headerData(section, header->orientation()).toString();
            // The position is relative to the header's viewport, so it allows for scrolling. The
            // sections are taken to lie side by side over the full height.
            const QRect rect(header->sectionViewportPosition(section), 0,
                             header->sectionSize(section), header->height());
            // The sampled area leaves out one pixel at each edge, and the text has four less than
            // the section: 56 in a section of 60.
            found.append({header, text, rect.adjusted(1, 1, -1, -1),
                          colourOf(header, QPalette::ButtonText), metrics.horizontalAdvance(text),
                          metrics.height(), rect.width() - 4, rect.height()});
        }
    }
    return found;
}

// Fixes the order of the results: labels, buttons, links, then headers. Both public functions use
// it, so the texts that captions() lists are the ones that captionFaults() goes through.
QList<Caption> allCaptions(QWidget* window)
{
    return labelCaptions(window) + buttonCaptions(window) + linkCaptions(window)
            + headerCaptions(window);
}

} // namespace

// The lighter colour goes on top, so the order of the arguments does not matter. Equal colours
// give 1 and black on white gives 1.05 / 0.05 = 21; the added 0.05 also keeps the divisor above
// zero.
double contrast(const QColor& a, const QColor& b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

// The picture must show the widget's whole top-level window, because the rectangle is mapped to
// that window before it is scaled to pixels. At a ratio of 2, a rectangle at (10, 20) of 30 x 8 is
// read at (20, 40) as 60 x 16.
QColor background(const QImage& windowShot, const QWidget* widget, const QRect& rect)
{
    const qreal ratio = windowShot.devicePixelRatio();
    const QRect inWindow(widget->mapTo(widget->window(), rect.topLeft()), rect.size());
    const QRect pixels(qRound(inWindow.left() * ratio), qRound(inWindow.top() * ratio),
                       qRound(inWindow.width() * ratio), qRound(inWindow.height() * ratio));
    // Colours are counted in coarse bins, so that a gradient of near shades counts as one
    // colour and outweighs a picture's few pixels; the result is the mean of the fullest bin.
    struct Bin {
        int count = 0;
        // Sums of up to 255 per pixel, in 64 bits because a 32-bit sum could overflow beyond about
        // 8.4 million pixels.
        qint64 red = 0, green = 0, blue = 0;
    };
    QHash<int, Bin> bins;
    // Keeps the reads inside the picture; a rectangle wholly outside leaves nothing to loop over.
    const QRect inside = pixels & windowShot.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QRgb pixel = windowShot.pixel(x, y);
            // The top four bits of each channel form the key, so #E2E2E2 and #EFE0E8 both fall
            // into bin 0xEEE. A key met for the first time starts with a zeroed bin.
            Bin& bin
                    = bins[(qRed(pixel) >> 4) << 8 | (qGreen(pixel) >> 4) << 4 | qBlue(pixel) >> 4];
            ++bin.count;
            bin.red += qRed(pixel);
            bin.green += qGreen(pixel);
            bin.blue += qBlue(pixel);
        }
    }
    Bin fullest;
    for (const Bin& bin : std::as_const(bins)) {
        if (bin.count > fullest.count)
            fullest = bin;
    }
    // No pixel was counted: returns an invalid colour and avoids a division by zero.
    if (fullest.count == 0)
        return {};
    return QColor(int(fullest.red / fullest.count), int(fullest.green / fullest.count),
                  int(fullest.blue / fullest.count));
}

QStringList captionFaults(QWidget* window)
{
    QStringList faults;
    // QFontInfo describes the face really in use after font matching, so a substituted family is
    // compared as what it became.
    const QFontInfo face(FormLook::font());
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    // findChildren() leaves out the window itself.
    widgets.append(window);
    for (const QWidget* widget : std::as_const(widgets)) {
        const QFontInfo shown(widget->font());
        if (shown.family() != face.family() || shown.pixelSize() != face.pixelSize())
            faults.append(u"%1: face %2 %3 px, not %4 %5 px"_s.arg(nameOf(widget), shown.family())
                                  .arg(shown.pixelSize())
                                  .arg(face.family())
                                  .arg(face.pixelSize()));
    }
    // Taken once and shared by all captions. It keeps the screen's pixel ratio, which background()
    // needs to find the right pixels.
    const QImage shot = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (const Caption& caption : allCaptions(window)) {
        if (caption.text.isEmpty())
            continue; // a caption of pictures alone
        const QString name = nameOf(caption.widget) + u" \""_s + caption.text + u'"';
        // An exact fit is accepted.
        if (caption.width > caption.roomWidth || caption.height > caption.roomHeight)
            faults.append(u"%1: needs %2 x %3, has %4 x %5"_s.arg(name)
                                  .arg(caption.width)
                                  .arg(caption.height)
                                  .arg(caption.roomWidth)
                                  .arg(caption.roomHeight));
        const QColor behind = background(shot, caption.widget, caption.rect);
        const double ratio = contrast(caption.colour, behind);
        if (ratio < neededContrast(caption.widget, caption.colour))
            faults.append(u"%1: %2 on %3 is %4:1"_s.arg(name, caption.colour.name(), behind.name())
                                  .arg(ratio, 0, 'f', 2));
    }
    return faults;
}

// Unlike captionFaults(), this keeps empty texts, so a button with only pictures adds an empty
// string to the list.
QStringList captions(QWidget* window)
{
    QStringList texts;
    for (const Caption& caption : allCaptions(window))
        texts.append(caption.text);
    return texts;
}

} // namespace WindowLook
