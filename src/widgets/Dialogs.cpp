/*
 * Builds the program's message boxes. Errors and questions meet in ask(), which shows a modal box
 * unless a responder is set to answer in its place. The responder and the held-table handler live
 * in function statics shared by the whole program, empty until set.
 */
#include "widgets/Dialogs.h"

#include "text/ErrorText.h"

#include <QAbstractButton>
#include <QApplication>

namespace Quorvane {

using namespace Qt::StringLiterals;

void Dialogs::showError(const QString& message, QWidget* parent)
{
    // Still null when no window of the program is active; the box then has no parent.
    if (!parent)
        parent = QApplication::activeWindow();
    ask(parent, u"Quorvane"_s, errorBoxText(message), QMessageBox::Ok, QMessageBox::Critical);
}

QMessageBox::StandardButton Dialogs::ask(QWidget* parent, const QString& title, const QString& text,
                                         QMessageBox::StandardButtons buttons,
                                         QMessageBox::Icon icon,
                                         const QMap<QMessageBox::StandardButton, QString>& captions)
{
    if (responder())
        return responder()({title, text, icon, buttons, captions});
    QMessageBox box(icon, title, text, buttons, parent);
    box.setTextFormat(Qt::PlainText);
    // button() gives null for a caption whose button is not among buttons, so that entry is
    // skipped.
    for (auto caption = captions.begin(); caption != captions.end(); ++caption)
        if (QAbstractButton* button = box.button(caption.key()))
            button->setText(caption.value());
    return QMessageBox::StandardButton(box.exec());
}

void Dialogs::setResponderForTests(Responder responder)
{
    Dialogs::responder() = std::move(responder);
}

void Dialogs::setHeldTableHandler(HeldTableHandler handler)
{
    heldTableHandler() = std::move(handler);
}

void Dialogs::tellTableHeld(const QString& message, QWidget* parent)
{
    if (heldTableHandler())
        heldTableHandler()(message);
    else
        showError(message, parent);
}

Dialogs::HeldTableHandler& Dialogs::heldTableHandler()
{
    // Created on the first call, so setting it works even during static initialisation.
    static HeldTableHandler instance;
    return instance;
}

Dialogs::Responder& Dialogs::responder()
{
    static Responder instance;
    return instance;
}

} // namespace Quorvane
