#pragma once

#include "store/table/EditConflict.h"
#include "store/table/TableHeld.h"

#include <QMap>
#include <QMessageBox>
#include <QString>
#include <functional>

class QWidget;

namespace Quorvane {

// The program's message boxes, in one place so tests can answer them. Without a responder each
// call shows a real modal box; with one, the responder gets what would have been shown and
// returns the button pressed.
class Dialogs
{
public:
    struct Shown {
        QString title;
        QString text;
        QMessageBox::Icon icon;
        QMessageBox::StandardButtons buttons;
        // The words on buttons that do not say their standard ones.
        QMap<QMessageBox::StandardButton, QString> captions;
    };
    using Responder = std::function<QMessageBox::StandardButton(const Shown&)>;

    // The standard error box: caption "Quorvane", stop icon, OK only.
    static void showError(const QString& message, QWidget* parent = nullptr);
    static QMessageBox::StandardButton
    ask(QWidget* parent, const QString& title, const QString& text,
        QMessageBox::StandardButtons buttons, QMessageBox::Icon icon = QMessageBox::NoIcon,
        const QMap<QMessageBox::StandardButton, QString>& captions = {});

    static void setResponderForTests(Responder responder);

    // A write refused because another program holds the table (TableHeld) goes to the handler,
    // the window's way of keeping the edit and writing it later; without one it is an error.
    using HeldTableHandler = std::function<void(const QString& message)>;
    static void setHeldTableHandler(HeldTableHandler handler);
    static void tellTableHeld(const QString& message, QWidget* parent = nullptr);

private:
    static Responder& responder();
    static HeldTableHandler& heldTableHandler();
};

// Runs a handler body and shows any error that escapes it in the standard error box, so that no
// exception ever unwinds through Qt's own code; a write another program's hold refused goes to
// the held-table handler instead.
template <typename Body>
void runGuarded(Body&& body, QWidget* parent = nullptr)
{
    try {
        body();
    } catch (const TableHeld& held) {
        Dialogs::tellTableHeld(held.message(), parent);
    } catch (const EditKept&) {
        // The user kept an edit unsaved in answer to a question: nothing more to say.
    } catch (const std::exception& error) {
        Dialogs::showError(QString::fromUtf8(error.what()), parent);
    }
}

} // namespace Quorvane
