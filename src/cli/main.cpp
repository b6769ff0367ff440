#include "cli/CliTool.h"

#include <QCoreApplication>

using namespace Quorvane;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quorvane-cli"));
    return CliTool(stdout, stderr).run(QCoreApplication::arguments());
}
