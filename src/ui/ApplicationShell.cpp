#include "ui/ApplicationShell.h"

#include "ui/StatusImages.h"
#include "widgets/Dialogs.h"

#include <QApplication>
#include <QFont>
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
    // The windows are laid out for an 8 point face 11 pixels high with Arial's metrics.
    QFont font;
    font.setFamilies({u"Liberation Sans"_s, u"Arial"_s, u"Nimbus Sans"_s, u"Helvetica"_s});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    QApplication::setFont(font);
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
