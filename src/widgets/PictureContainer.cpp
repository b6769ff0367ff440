#include "widgets/PictureContainer.h"

#include <QApplication>
#include <QStyle>
#include <QStyleOption>
#include <QTextDocument>
#include <QUrl>

namespace Quorvane {

PictureContainer::PictureContainer(QObject* parent)
    : QObject(parent)
{
}

void PictureContainer::add(const QString& name, const QPixmap& pixmap)
{
    pictures_.insert(name, pixmap);
}

QPixmap PictureContainer::picture(const QString& name) const
{
    return pictures_.value(name);
}

QStringList PictureContainer::names() const
{
    return pictures_.keys();
}

void PictureContainer::addResourcesTo(QTextDocument& document, bool disabled) const
{
    QStyleOption option;
    for (auto it = pictures_.cbegin(); it != pictures_.cend(); ++it) {
        const QPixmap pixmap = disabled
                ? QApplication::style()->generatedIconPixmap(QIcon::Disabled, it.value(), &option)
                : it.value();
        document.addResource(QTextDocument::ImageResource, QUrl(it.key()), pixmap);
    }
}

} // namespace Quorvane
