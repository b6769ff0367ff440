#include "ui/ApplicationShell.h"

#include "ui/StatusImages.h"
#include "widgets/Dialogs.h"
#include "widgets/FormLook.h"

#include <QApplication>
#include <QStyleFactory>
#include <memory>

namespace Quorvane {

using namespace Qt::StringLiterals;

void ApplicationShell::setUpApplication()
{
    // No display name: on X11 and Wayland Qt would append it to every window's title.
    QApplication::setApplicationName(u"Quorvane"_s);
    QApplication::setWindowIcon(StatusImages::programIcon());
    QApplication::setStyle(QStyleFactory::create(u"Fusion"_s));
    // The face the windows are laid out for, until a platform theme sets the desktop's. Both
    // windows keep it on themselves (FormLook), so only the message boxes and the help follow
    // the desktop.
    QApplication::setFont(FormLook::font());
}

int ApplicationShell::run(const WindowFactory& makeMainWindow)
{
    try {
        setUpApplication();
        std::unique_ptr<QWidget> window(makeMainWindow());
        window->show();
        QApplication::exec();
    } catch (const std::exception& error) {
        Dialogs::showError(QString::fromUtf8(error.what()));
    }
    return 0;
}

} // namespace Quorvane
