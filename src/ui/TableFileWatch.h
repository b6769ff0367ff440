#pragma once

#include <QString>
#include <sys/types.h>

namespace Quorvane {

// Which file the open partner table is: the device and inode its path named when the table was
// opened. Another program that replaces the file (a new inode under the same name) or moves it
// away leaves the window's connection on the old file; comparing the path's identity now with
// the remembered one tells, so that nothing is written into the old file unnoticed.
class TableFileWatch
{
public:
    // Remembers the file the path names now; nothing when it names none.
    void remember(const QString& path);
    void forget();
    // Whether the path no longer names the remembered file: it is gone, or another file.
    bool replacedOrMoved() const;

private:
    struct Identity {
        dev_t device = 0;
        ino_t inode = 0;
        bool exists = false;
        bool operator==(const Identity&) const = default;
    };
    static Identity identityOf(const QString& path);

    QString path_;
    Identity remembered_;
};

} // namespace Quorvane
