#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace Quorvane {

// Credentials given on the command line, kept out of the process list. Any user of the machine
// can read a process's arguments (ps, /proc/PID/cmdline) for as long as it runs, so main() hands
// its argv here before anything copies it: the user name and password of a --proxy address (and of
// a --database, --to or --from database address) are
// overwritten in the arguments' own memory, as curl does for its -u and -x, and kept here; the
// arguments Qt then reads get them back from restored(). What is left in the process list is
// "--proxy http://***:***@host:port".
class CommandLineSecrets
{
public:
    // Overwrites the credentials in argv (which stays as long as the program).
    static CommandLineSecrets hide(int argc, char** argv);
    // The arguments as given, the credentials put back.
    QStringList restored(QStringList arguments) const;

private:
    struct Hidden {
        int index;
        QString shown;    // the argument as the process list now has it
        QString original; // as it was given
    };
    QList<Hidden> hidden_;
};

} // namespace Quorvane
