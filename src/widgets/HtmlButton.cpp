/*
 * Draws a button whose caption is laid out by a QTextDocument. Measuring and drawing each build a
 * fresh document through prepareCaption, so both use the same font, wrapping and pictures.
 * Painting goes from the face to the caption to the focus frame, each on top of the last. Mouse
 * and key handling come from QAbstractButton, whose down and checked states choose the pressed
 * look here.
 */
#include "widgets/HtmlButton.h"

#include "widgets/PictureContainer.h"

#include <QAbstractTextDocumentLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextOption>

namespace Quorvane {

HtmlButton::HtmlButton(QWidget* parent)
    : QAbstractButton(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
}

HtmlButton::HtmlButton(const QString& html, QWidget* parent)
    : HtmlButton(parent)
{
    setText(html);
}

void HtmlButton::setPictureContainer(PictureContainer* pictures)
{
    // The container is not owned: the QPointer turns null when it is destroyed, and captions are
    // then laid out without its pictures.
    pictures_ = pictures;
    updateGeometry();
    update();
}

PictureContainer* HtmlButton::pictureContainer() const
{
    return pictures_;
}

void HtmlButton::setCaptionAlignment(Qt::Alignment alignment)
{
    // Vertical flags are dropped, since paintCaption does the vertical centring itself.
    alignment_ = alignment & Qt::AlignHorizontal_Mask;
    update();
}

Qt::Alignment HtmlButton::captionAlignment() const
{
    return alignment_;
}

void HtmlButton::setColor(const QColor& color)
{
    color_ = color;
    update();
}

void HtmlButton::setShadowColor(const QColor& color)
{
    shadowColor_ = color;
    update();
}

void HtmlButton::prepareCaption(QTextDocument& document, qreal width) const
{
    document.setDocumentMargin(0);
    document.setDefaultFont(font());
    QTextOption option(alignment_);
    option.setWrapMode(QTextOption::NoWrap);
    document.setDefaultTextOption(option);
    // The pictures are registered before the HTML is set, so that the layout finds them by name
    // when it needs their sizes.
    if (pictures_)
        pictures_->addResourcesTo(document, !isEnabled(), devicePixelRatio());
    document.setHtml(text());
    // A width of -1 leaves the text at its natural width, as sizeHint needs; a real width gives
    // the alignment room to work in.
    document.setTextWidth(width);
}

QString HtmlButton::plainCaption(const QString& html)
{
    QString words = QTextDocumentFragment::fromHtml(html).toPlainText();
    // A picture stands in the plain text as an object replacement character.
    words.remove(QChar::ObjectReplacementCharacter);
    // Collapses the gaps that removed pictures and line breaks leave between words.
    return words.simplified();
}

QSize HtmlButton::sizeHint() const
{
    QTextDocument document;
    prepareCaption(document, -1);
    const QSize caption = document.size().toSize();
    // A caption of 40 by 13 pixels gives 40 + 4 + 4 = 48 by 13 + 6 = 19.
    return QSize(caption.width() + 2 * Padding + 4, caption.height() + 2 * FocusInset);
}

QSize HtmlButton::minimumSizeHint() const
{
    return sizeHint();
}

void HtmlButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintFace(painter);
    paintCaption(painter);
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = rect().adjusted(FocusInset, FocusInset, -FocusInset, -FocusInset);
        focus.backgroundColor = color_;
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}

// A vertical shade from light grey at the top to the face colour at the bottom (reversed while
// pressed), framed by the shadow colour.
void HtmlButton::paintFace(QPainter& painter) const
{
    const QRect face = rect();
    const QColor shade = color_.darker(115);
    QLinearGradient gradient(face.topLeft(), face.bottomLeft());
    // A checked button keeps the pressed face after release, but its caption shifts only while it
    // is held down.
    const bool pressed = isDown() || isChecked();
    gradient.setColorAt(0, pressed ? color_ : shade);
    gradient.setColorAt(1, pressed ? shade : color_);
    painter.fillRect(face, gradient);
    painter.setPen(shadowColor_);
    // An outline drawn with a one-pixel pen reaches one pixel past the rectangle's width and
    // height, so the rectangle is shrunk to keep the right and bottom edges inside the widget.
    painter.drawRect(face.adjusted(0, 0, -1, -1));
    painter.setPen(shadowColor_.darker(125));
    if (pressed) {
        painter.drawLine(face.left() + 1, face.top() + 1, face.right() - 1, face.top() + 1);
        painter.drawLine(face.left() + 1, face.top() + 1, face.left() + 1, face.bottom() - 1);
    } else {
        painter.drawLine(face.left() + 1, face.bottom() - 1, face.right() - 1, face.bottom() - 1);
        painter.drawLine(face.right() - 1, face.top() + 1, face.right() - 1, face.bottom() - 1);
    }
}

void HtmlButton::paintCaption(QPainter& painter) const
{
    const qreal available = qMax(0, width() - 2 * Padding);
    QTextDocument document;
    prepareCaption(document, available);
    // Negative when the caption is taller than the button: 20 pixels in a height of 16 start at
    // -2, so both ends are cut equally.
    const qreal top = (height() - document.size().height()) / 2;
    const int shift = isDown() ? 1 : 0;

    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = palette();
    const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
    // The document layout draws with the Text role, so the button's text colour is copied into it.
    context.palette.setColor(QPalette::Text, palette().color(group, QPalette::ButtonText));

    painter.save();
    // Keeps an oversized caption from painting over the border.
    painter.setClipRect(rect().adjusted(1, 1, -1, -1));
    painter.translate(Padding + shift, qRound(top) + shift);
    document.documentLayout()->draw(&painter, context);
    painter.restore();
}

} // namespace Quorvane
