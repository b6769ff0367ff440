/*
 * Checks that a picture stored by name in a PictureContainer comes back by that name, and that the
 * stored pictures reach a QTextDocument as image resources.
 */
#include "widgets/PictureContainer.h"

#include <QImage>
#include <QTextDocument>
#include <QUrl>
#include <gtest/gtest.h>

using namespace Quorvane;

using namespace Qt::StringLiterals;

namespace {

QPixmap solid(QColor colour, int size = 16)
{
    QPixmap pixmap(size, size);
    pixmap.fill(colour);
    return pixmap;
}

} // namespace

TEST(PictureContainer, FindsPicturesByExactNameAndReplacesOnReAdd)
{
    PictureContainer pictures;
    pictures.add(u"QMark"_s, solid(Qt::red));
    pictures.add(u"Abort"_s, solid(Qt::blue, 8));
    pictures.add(u"QMark"_s, solid(Qt::green));

    // Green proves the second add under QMark replaced the red one; the name count of 2 below
    // shows that three adds left no duplicate.
    EXPECT_EQ(pictures.picture(u"QMark"_s).toImage().pixelColor(0, 0), QColor(Qt::green));
    EXPECT_EQ(pictures.picture(u"Abort"_s).size(), QSize(8, 8));
    EXPECT_TRUE(pictures.picture(u"qmark"_s).isNull());
    EXPECT_TRUE(pictures.picture(u"Cancel"_s).isNull());
    EXPECT_EQ(pictures.names().size(), 2);
}

TEST(PictureContainer, RegistersItsPicturesAsDocumentImages)
{
    PictureContainer pictures;
    pictures.add(u"GCheck"_s, solid(Qt::red));
    QTextDocument document;
    pictures.addResourcesTo(document);

    const QVariant image = document.resource(QTextDocument::ImageResource, QUrl(u"GCheck"_s));
    ASSERT_TRUE(image.canConvert<QPixmap>());
    EXPECT_EQ(image.value<QPixmap>().toImage().pixelColor(3, 3), QColor(Qt::red));
    // QMark was not added in this test, so the document must answer with an invalid variant.
    EXPECT_FALSE(document.resource(QTextDocument::ImageResource, QUrl(u"QMark"_s)).isValid());
}
