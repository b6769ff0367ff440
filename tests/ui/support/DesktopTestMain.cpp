// Main function for tests of the windows on a desktop as people have them: the desktop's settings
// reach Qt through the qt6ct platform theme (a dark colour scheme and an 11 point face, from a
// private configuration folder), and the display has two screens side by side, the second at
// twice the pixel density. It all runs on Qt's offscreen platform, so no display is needed.
#include "support/DesktopTheme.h"

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const char kQt6ctConfig[] = "[Appearance]\n"
                            "color_scheme_path=/usr/share/qt6ct/colors/darker.conf\n"
                            "custom_palette=true\n"
                            "style=Fusion\n"
                            "\n"
                            "[Fonts]\n"
                            "general=\"DejaVu Sans,11,-1,5,400,0,0,0,0,0,0,0,0,0,0,1\"\n"
                            "fixed=\"DejaVu Sans Mono,11,-1,5,400,0,0,0,0,0,0,0,0,0,0,1\"\n";

// Two screens: a plain one, and one to its right at a device pixel ratio of 2.
const char kScreens[] = R"({
    "screens": [
        {"name": "Plain", "x": 0, "y": 0, "width": 1600, "height": 1000, "dpr": 1},
        {"name": "Dense", "x": 1600, "y": 0, "width": 1280, "height": 800, "dpr": 2}
    ]
})";

QFont themeFont;
QPalette themePalette;

bool write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

QFont DesktopTheme::font()
{
    return themeFont;
}

QPalette DesktopTheme::palette()
{
    return themePalette;
}

void DesktopTheme::apply()
{
    QApplication::setFont(themeFont);
    QApplication::setPalette(themePalette);
}

int main(int argc, char** argv)
{
    QTemporaryDir settings;
    if (!settings.isValid() || !QDir(settings.path()).mkpath(QStringLiteral("qt6ct"))
        || !write(settings.filePath(QStringLiteral("qt6ct/qt6ct.conf")), kQt6ctConfig)
        || !write(settings.filePath(QStringLiteral("screens.json")), kScreens))
        return 2;
    qputenv("XDG_CONFIG_HOME", settings.path().toUtf8());
    qputenv("QT_QPA_PLATFORMTHEME", "qt6ct");
    qputenv("QT_QPA_PLATFORM",
            "offscreen:configfile=" + settings.filePath(QStringLiteral("screens.json")).toUtf8());
    int exitCode = 0;
    {
        QApplication app(argc, argv);
        // The theme applies its settings once the event loop runs.
        QApplication::processEvents();
        themeFont = QApplication::font();
        themePalette = QApplication::palette();
        ::testing::InitGoogleTest(&argc, argv);
        exitCode = RUN_ALL_TESTS();
    }
    return exitCode;
}
