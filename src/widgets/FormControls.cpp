/*
 * Creates labels and HTML buttons at fixed places in a window, ties labels to the controls they
 * caption and recognises an Esc key press. The object name a label gets on creation is what
 * setBuddies later searches for, so the labels must exist before it runs.
 */
#include "widgets/FormControls.h"

#include "widgets/HtmlButton.h"

#include <QKeyEvent>
#include <QLabel>

namespace Quorvane {

namespace FormControls {

QLabel* label(QWidget* parent, const QString& name, const QString& text, int left, int top,
              const QColor& color, bool bold)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setAttribute(Qt::WA_TranslucentBackground);
    if (bold) {
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
    }
    if (color.isValid()) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, color);
        label->setPalette(palette);
    }
    // The size is taken only after the font is set, since bold text is wider and would be cut off
    // at the earlier size.
    label->adjustSize();
    label->move(left, top);
    return label;
}

HtmlButton* htmlButton(QWidget* parent, const QString& name, const QString& caption,
                       const QRect& geometry, PictureContainer* pictures)
{
    auto* button = new HtmlButton(parent);
    button->setObjectName(name);
    button->setPictureContainer(pictures);
    button->setText(caption);
    button->setGeometry(geometry);
    button->setAccessibleName(HtmlButton::plainCaption(caption));
    return button;
}

void setBuddies(QWidget* parent, std::initializer_list<std::pair<QString, QWidget*>> labelled)
{
    for (const auto& [labelName, control] : labelled) {
        // A name without a matching label is skipped silently.
        if (auto* label = parent->findChild<QLabel*>(labelName))
            label->setBuddy(control);
    }
}

bool isEscapeIn(const QWidget* window, QObject* watched, QEvent* event)
{
    // The type checks come first because they make the two static casts valid.
    return event->type() == QEvent::KeyPress && watched->isWidgetType()
            && static_cast<QWidget*>(watched)->window() == window
            && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape;
}

} // namespace FormControls

} // namespace Quorvane
