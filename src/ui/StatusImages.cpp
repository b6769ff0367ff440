#include "ui/StatusImages.h"

#include <QStringList>

// The resources live in a static library, so they must be registered explicitly, once.
// Q_INIT_RESOURCE declares the registration function where it is used, so this function stays
// outside any namespace (an anonymous one would make that declaration unresolvable).
static void registerImageResources()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(images);
        return true;
    }();
    Q_UNUSED(registered);
}

namespace Quorvane {

using namespace Qt::StringLiterals;

QPixmap StatusImages::load(const QString& fileName)
{
    registerImageResources();
    return QPixmap(u":/images/"_s + fileName, "XPM");
}

QPixmap StatusImages::statusImage(StatusCode code)
{
    return load(Status::info(code).imageFile);
}

QPixmap StatusImages::picture(const QString& name)
{
    static const QStringList names{u"QMark"_s, u"Abort"_s, u"Cancel"_s, u"GCheck"_s};
    if (!names.contains(name))
        return {};
    return load(name + u".xpm"_s);
}

QIcon StatusImages::programIcon()
{
    return QIcon(load(u"quorvane.xpm"_s));
}

} // namespace Quorvane
