#pragma once

#include "text/StatusCode.h"

#include <QByteArray>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVector>

namespace Quorvane {

// The program's built-in pictures: the eight 40 x 16 status images of the partner list (index =
// status code), the marks of a trade's balance beside them, the 16 x 16 named pictures used in
// button captions, and the program icon.
class StatusImages
{
public:
    // The status image of a code.
    static QPixmap statusImage(StatusCode code);
    // What each status image says, by code, in the status table's words.
    static QStringList statusTexts();

    // The 12 x 12 marks of a trade's balance, in the order of TradeBalance::kAll, with what each
    // says.
    static QVector<QPixmap> tradeMarks();
    static QStringList tradeMarkTexts();
    // The mark of a balance (see TradeBalance), or -1 when it has none (no balance).
    static int tradeMarkIndex(QStringView balance);

    // The named picture "QMark", "Abort", "Cancel" or "GCheck"; a null pixmap for any other name.
    static QPixmap picture(const QString& name);

    // The program icon: the 32 x 32 picture, with every size of iconSizes() made from it.
    static QIcon programIcon();
    // The icon's picture at size x size pixels (see PixelArt::atSize).
    static QImage programIconImage(int size);
    // The sizes the icon comes in, as desktops look for them in an icon theme.
    static QList<int> iconSizes();
    // The icon as a scalable SVG: one square per opaque pixel of the 32 x 32 grid (runs of a
    // row in one colour joined), drawn with crisp edges.
    static QByteArray programIconSvg();

private:
    static QPixmap load(const QString& fileName);
};

} // namespace Quorvane
