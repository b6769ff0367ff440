#pragma once

#include <QHash>
#include <QObject>
#include <QPixmap>
#include <QString>
#include <QStringList>

class QTextDocument;

namespace Quorvane {

// A window's list of named pictures. HTML captions of that window refer to them by name in the
// src of an IMG tag.
class PictureContainer : public QObject
{
    Q_OBJECT

public:
    explicit PictureContainer(QObject* parent = nullptr);

    // Adds the picture under the name, replacing an earlier picture of the same name.
    void add(const QString& name, const QPixmap& pixmap);

    // The picture of that name, or a null pixmap when there is none.
    QPixmap picture(const QString& name) const;

    QStringList names() const;

    // Registers every picture as an image resource of the document, so that <IMG src="name">
    // finds it. With disabled set, the pictures are registered in their greyed-out form. The
    // pictures are made for a device of the given pixel ratio (pixels repeated, never blended),
    // so the document draws them without scaling them again.
    void addResourcesTo(QTextDocument& document, bool disabled = false, qreal ratio = 1) const;

private:
    QHash<QString, QPixmap> pictures_;
};

} // namespace Quorvane
