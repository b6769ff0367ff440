/*
 * Keeps pixmaps by name and registers them all as image resources of a text document. Each call
 * adapts them to the pixel ratio and, when asked, gives them the style's disabled look, leaving
 * the stored pictures unchanged.
 */
#include "widgets/PictureContainer.h"

#include "widgets/PixelArt.h"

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

void PictureContainer::addResourcesTo(QTextDocument& document, bool disabled, qreal ratio) const
{
    QStyleOption option;
    for (auto it = pictures_.cbegin(); it != pictures_.cend(); ++it) {
        const QPixmap picture = PixelArt::forRatio(it.value(), ratio);
        const QPixmap pixmap = disabled
                ? QApplication::style()->generatedIconPixmap(QIcon::Disabled, picture, &option)
                : picture;
        // The name itself serves as the URL, so an image's src must match it exactly.
        document.addResource(QTextDocument::ImageResource, QUrl(it.key()), pixmap);
    }
}

} // namespace Quorvane
