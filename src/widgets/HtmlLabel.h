#pragma once

#include <QString>
#include <QTextDocument>
#include <QWidget>

namespace Quorvane {

// A transparent label showing a small HTML text, top-aligned, with links in blue. Pressing the
// mouse on a link whose address contains "://" or "mailto:" opens it through LinkOpener.
// The text is rendered as given: callers escape any field text they put into it. A screen reader
// reads the words shown as the label's name and the first link's address as its description.
class HtmlLabel : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)

public:
    explicit HtmlLabel(QWidget* parent = nullptr);

    void setText(const QString& html);
    QString text() const;

    // The address of the link at the position, or an empty string.
    QString linkAt(const QPoint& pos) const;
    // The address of the first link in the text, or an empty string.
    QString firstLink() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QString text_;
    QTextDocument document_;
};

} // namespace Quorvane
