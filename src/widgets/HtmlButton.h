#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QPointer>

class QTextDocument;

namespace Quorvane {

class PictureContainer;

// A push button whose caption (text()) is a small HTML text. <IMG src="name"> draws the named
// picture of the picture container set with setPictureContainer, at its natural size, inline
// with the text. The face is white shaded vertically to light grey, with a silver border;
// the caption is centred vertically and, by default, horizontally.
class HtmlButton : public QAbstractButton
{
    Q_OBJECT
    Q_PROPERTY(Qt::Alignment captionAlignment READ captionAlignment WRITE setCaptionAlignment)

public:
    explicit HtmlButton(QWidget* parent = nullptr);
    HtmlButton(const QString& html, QWidget* parent = nullptr);

    void setPictureContainer(PictureContainer* pictures);
    PictureContainer* pictureContainer() const;

    // Horizontal placement of the caption: Qt::AlignHCenter (default), Qt::AlignLeft or Qt::AlignRight.
    void setCaptionAlignment(Qt::Alignment alignment);
    Qt::Alignment captionAlignment() const;

    void setColor(const QColor& color);
    void setShadowColor(const QColor& color);

    // The words of an HTML caption, without its markup and pictures.
    static QString plainCaption(const QString& html);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static constexpr int Padding = 2; // between the border and the caption
    static constexpr int FocusInset = 3;

    void prepareCaption(QTextDocument& document, qreal width) const;
    void paintFace(QPainter& painter) const;
    void paintCaption(QPainter& painter) const;

    QPointer<PictureContainer> pictures_;
    Qt::Alignment alignment_ = Qt::AlignHCenter;
    QColor color_{Qt::white};
    QColor shadowColor_{0xC0, 0xC0, 0xC0};
};

} // namespace Quorvane
