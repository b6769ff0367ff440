// kill_test_maintain DIR PASSES [DELAY_MS]: after DELAY_MS milliseconds (default 0) runs the
// start-up maintenance (repair, then optimize in name order) on the table in DIR, PASSES times,
// or until it is killed when PASSES is 0. Prints the number of each finished pass, so its killer
// can see how far it got.
#include "store/history/TableSetup.h"
#include "store/table/TableFile.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>
#include <thread>

using namespace Quorvane;

using namespace Qt::StringLiterals;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    bool numeric = false;
    const int passes = args.value(2).toInt(&numeric);
    const int delay = args.value(3, u"0"_s).toInt();
    if (args.size() < 3 || args.size() > 4 || !numeric || passes < 0 || delay < 0) {
        std::fputs("Usage: kill_test_maintain DIR PASSES (0: until killed) [DELAY_MS]\n", stderr);
        return 2;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    for (int pass = 1; passes == 0 || pass <= passes; ++pass) {
        TableSetup::maintain(args.at(1));
        std::printf("%d\n", pass);
        std::fflush(stdout);
    }
    return 0;
}
