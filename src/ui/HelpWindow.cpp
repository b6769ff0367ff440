/*
 * Shows the HTML help in one reused browser window: showContext finds the document, picks or makes
 * the window, then loads the topic's anchor. The guarded pointer behind shownWindow is shared by
 * the static methods and turns null once the closed window is deleted. A missing document leaves
 * an open window as it was.
 */
#include "ui/HelpWindow.h"

#include "store/table/ShareFiles.h"
#include "widgets/Dialogs.h"
#include "widgets/WindowCentring.h"

#include <QKeyEvent>
#include <QPointer>
#include <QUrl>

namespace Quorvane {

using namespace Qt::StringLiterals;

namespace {
QPointer<HelpWindow>& shownWindow()
{
    static QPointer<HelpWindow> window;
    return window;
}
} // namespace

HelpWindow::HelpWindow(QWidget* parent)
    : QTextBrowser(parent)
{
    setWindowFlag(Qt::Window);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(u"Quorvane Help"_s);
    setOpenExternalLinks(false);
    setOpenLinks(true);
    resize(520, 420);
    // Centred on the window it was asked from, where the user is looking, and framed like it.
    if (parent) {
        const QWidget* owner = parent->window();
        WindowCentring::onFirstShow(
                this,
                [owner = QPointer<const QWidget>(owner), this] {
                    // The owner may be gone by the first show; the window's own geometry then
                    // stands in.
                    return owner ? owner->frameGeometry() : geometry();
                },
                owner);
    }
}

void HelpWindow::showContext(int context, QWidget* parent)
{
    const QString file = ShareFiles::find(u"QV.html"_s);
    if (file.isEmpty()) {
        Dialogs::showError(u"Cannot find the help file QV.html"_s, parent);
        return;
    }
    HelpWindow* window = shownWindow();
    // A window owned by another window would be blocked while a modal dialog asks for help.
    if (window && window->parentWidget() != parent) {
        // Deletion on close is deferred to the event loop, so the local pointer is cleared by hand
        // to have a new window made below.
        window->close();
        window = nullptr;
    }
    if (!window) {
        window = new HelpWindow(parent);
        shownWindow() = window;
    }
    QUrl url = QUrl::fromLocalFile(file);
    // Context 12 gives the fragment ctx12, the anchor of that topic.
    url.setFragment(u"ctx%1"_s.arg(context));
    window->setSource(url);
    window->show();
    window->raise();
}

void HelpWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QTextBrowser::keyPressEvent(event);
}

HelpWindow* HelpWindow::current()
{
    return shownWindow();
}

} // namespace Quorvane
