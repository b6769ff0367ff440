#include "widgets/FormLook.h"

#include <QWidget>

namespace Quorvane {

using namespace Qt::StringLiterals;

QFont FormLook::font()
{
    QFont font;
    font.setFamilies({u"Liberation Sans"_s, u"Arial"_s, u"Nimbus Sans"_s, u"Helvetica"_s});
    font.setStyleHint(QFont::SansSerif);
    // Pixels, not points: the layout is in pixels, and a larger desktop scale (the device pixel
    // ratio) still enlarges the face with the rest of the window.
    font.setPixelSize(11);
    font.setWeight(QFont::Normal);
    font.setStyle(QFont::StyleNormal);
    font.setStretch(QFont::Unstretched);
    font.setResolveMask(QFont::AllPropertiesResolved);
    return font;
}

QPalette FormLook::palette()
{
    // Qt works out a whole palette from a button colour; from the window colour #E2E2E2 it gives
    // black text, white boxes and greys for bevels and disabled text.
    const QPalette light(QColor(0xE2, 0xE2, 0xE2));
    // An empty palette sets no role, so only the roles set below are the window's own.
    QPalette palette;
    for (int group = 0; group < QPalette::NColorGroups; ++group) {
        for (int role = 0; role < QPalette::NColorRoles; ++role) {
            const auto colorGroup = QPalette::ColorGroup(group);
            const auto colorRole = QPalette::ColorRole(role);
            if (colorRole == QPalette::NoRole || colorRole == QPalette::Highlight
                || colorRole == QPalette::HighlightedText)
                continue;
            palette.setBrush(colorGroup, colorRole, light.brush(colorGroup, colorRole));
        }
    }
    return palette;
}

void FormLook::keep(QWidget* window)
{
    window->setFont(font());
    window->setPalette(palette());
}

} // namespace Quorvane
