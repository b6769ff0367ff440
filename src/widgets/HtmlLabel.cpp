/*
 * Renders HTML through one long-lived QTextDocument, which also tells which link lies under a
 * point. The document's width and default font follow the widget's, so hit testing agrees with
 * what was painted. A press on a link that looks like a full address goes to LinkOpener, and other
 * presses go to the base class.
 */
#include "widgets/HtmlLabel.h"

#include "widgets/LinkOpener.h"

#include <QAbstractTextDocumentLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QTextBlock>

namespace Quorvane {

using namespace Qt::StringLiterals;

HtmlLabel::HtmlLabel(QWidget* parent)
    : QWidget(parent)
{
    // Without tracking, move events arrive only while a button is held, and the cursor would not
    // change on hover.
    setMouseTracking(true);
    document_.setDocumentMargin(0);
    // A default style sheet affects only HTML set after it, so it is in place before the first
    // setText.
    document_.setDefaultStyleSheet(u"a { color: #0000ff; }"_s);
    document_.setDefaultFont(font());
}

void HtmlLabel::setText(const QString& html)
{
    text_ = html;
    document_.setHtml(html);
    document_.setTextWidth(width());
    // A screen reader reads the words shown, and the address a press would open.
    setAccessibleName(document_.toPlainText().simplified());
    setAccessibleDescription(firstLink());
    updateGeometry();
    update();
}

QString HtmlLabel::text() const
{
    return text_;
}

QString HtmlLabel::linkAt(const QPoint& pos) const
{
    // The widget position serves as a document position because the margin is zero and painting
    // applies no offset.
    return document_.documentLayout()->anchorAt(pos);
}

QString HtmlLabel::firstLink() const
{
    for (QTextBlock block = document_.begin(); block.isValid(); block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QString href = fragment.fragment().charFormat().anchorHref();
            if (!href.isEmpty())
                return href;
        }
    }
    return {};
}

QSize HtmlLabel::sizeHint() const
{
    return document_.size().toSize();
}

void HtmlLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = palette();
    context.palette.setColor(QPalette::Text, palette().color(QPalette::WindowText));
    context.clip = QRectF(rect());
    document_.documentLayout()->draw(&painter, context);
}

void HtmlLabel::resizeEvent(QResizeEvent*)
{
    document_.setTextWidth(width());
}

void HtmlLabel::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange)
        document_.setDefaultFont(font());
    QWidget::changeEvent(event);
}

void HtmlLabel::mousePressEvent(QMouseEvent* event)
{
    const QString link = linkAt(event->position().toPoint());
    // This loose test only decides whether the press counts as a link press. LinkOpener makes its
    // own check of the scheme, and the event is accepted even when it refuses.
    if (link.contains(u"://"_s) || link.contains(u"mailto:"_s)) {
        LinkOpener::open(link);
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void HtmlLabel::mouseMoveEvent(QMouseEvent* event)
{
    if (linkAt(event->position().toPoint()).isEmpty())
        unsetCursor();
    else
        setCursor(Qt::PointingHandCursor);
    QWidget::mouseMoveEvent(event);
}

} // namespace Quorvane
