// Writes the program icon into an icon theme folder, as the build installs it:
// hicolor/<size>x<size>/apps/quorvane.png for each size and hicolor/scalable/apps/quorvane.svg,
// all drawn from the program's own 32 x 32 picture, so the desktop shows what the window shows.
// Usage: qv_export_icons FOLDER
#include "ui/StatusImages.h"

#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <cstdio>
#include <cstdlib>

using namespace Quorvane;

namespace {

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

bool exportIcons(const QDir& theme)
{
    for (const int size : StatusImages::iconSizes()) {
        const QString folder = QStringLiteral("hicolor/%1x%1/apps").arg(size);
        if (!theme.mkpath(folder))
            return false;
        QImageWriter writer(theme.filePath(folder + QStringLiteral("/quorvane.png")), "PNG");
        if (!writer.write(StatusImages::programIconImage(size)))
            return false;
    }
    return theme.mkpath(QStringLiteral("hicolor/scalable/apps"))
            && writeFile(theme.filePath(QStringLiteral("hicolor/scalable/apps/quorvane.svg")),
                         StatusImages::programIconSvg());
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: qv_export_icons FOLDER\n", stderr);
        return EXIT_FAILURE;
    }
    if (!exportIcons(QDir(QString::fromLocal8Bit(argv[1])))) {
        std::fprintf(stderr, "qv_export_icons: cannot write the icons into %s\n", argv[1]);
        return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}
