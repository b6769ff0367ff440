#pragma once

#include "text/StatusCode.h"

#include <QIcon>
#include <QPixmap>
#include <QString>

namespace Quorvane {

// The program's built-in pictures: the eight 40 x 16 status images of the partner list (index =
// status code), the 16 x 16 named pictures used in button captions, and the program icon.
class StatusImages
{
public:
    // The status image of a code.
    static QPixmap statusImage(StatusCode code);

    // The named picture "QMark", "Abort", "Cancel" or "GCheck"; a null pixmap for any other name.
    static QPixmap picture(const QString& name);

    // The 32 x 32 program icon.
    static QIcon programIcon();

private:
    static QPixmap load(const QString& fileName);
};

} // namespace Quorvane
