// kill_test_maintain DIR PASSES: runs the start-up maintenance (repair, then optimize into a
// fresh file renamed over the table) on the table in DIR, PASSES times, or until it is killed
// when PASSES is 0. Prints the number of each finished pass, so its killer can see how far it got.
#include "store/TableFile.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    bool numeric = false;
    const int passes = args.value(2).toInt(&numeric);
    if (args.size() != 3 || !numeric || passes < 0) {
        std::fputs("Usage: kill_test_maintain DIR PASSES (0: until killed)\n", stderr);
        return 2;
    }
    for (int pass = 1; passes == 0 || pass <= passes; ++pass) {
        TableFile::maintain(args.at(1));
        std::printf("%d\n", pass);
        std::fflush(stdout);
    }
    return 0;
}
