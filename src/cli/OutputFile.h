#pragma once

#include <QByteArrayView>
#include <QString>
#include <cstdio>
#include <sys/stat.h>

namespace Quorvane {

// Where export and report write their file. "-" is standard output; when that is a terminal,
// control characters are shown visibly (VisibleText) and line ends kept, as everything else the
// tool prints for a terminal, while a file or a pipe gets the bytes as they are. A FIFO or a character
// device (a terminal, /dev/null, /dev/stdout on a pipe) is written straight into and stays what
// it is. A regular file, or a new one, is written beside itself under a temporary name and
// renamed over the old one only when it is complete, so a failed write leaves the old file as it
// was; a replaced file keeps its mode, owner and group (or is not replaced), and a new one is
// readable by its owner only (0600, as the table: exports hold contacts). A symbolic link that
// another user made in a sticky folder anyone may write to (such as /tmp) is refused, whatever
// the kernel's fs.protected_symlinks, and a link to nothing is refused rather than followed.
// Errors raise QvError naming the file.
class OutputFile
{
public:
    // Bytes as a terminal is shown them: every control character written out visibly, line ends
    // ("\n", "\r\n") kept, so that a cell cannot colour, retitle or redraw the terminal.
    static QByteArray terminalForm(QByteArrayView bytes);

    OutputFile(const QString& path, FILE* standardOutput);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    void write(QByteArrayView bytes);
    // Ends the writing: flushes standard output, closes a FIFO or device, or puts the complete
    // file in place.
    void commit();

private:
    enum class Kind {
        StandardOutput,
        Straight, // FIFO, character device or an unnamed file: written where it is
        Replaced  // a regular file or a new one: written aside and renamed into place
    };

    void openPath();
    void refuseStrangersLink(const QByteArray& path) const;
    void openStraight(int pathFd, const struct stat& target);
    // replaced: the file being replaced, whose owner and group the new one keeps; none for a new
    // file.
    void openReplacement(const QByteArray& finalPath, mode_t mode, const struct stat* replaced);
    [[noreturn]] void fail(const QString& what, int error) const;

    QString path_;
    FILE* standardOutput_;
    bool terminal_ = false; // standard output is a terminal
    Kind kind_ = Kind::StandardOutput;
    int fd_ = -1;
    QByteArray finalPath_; // Replaced: where the file goes
    QByteArray tempPath_;  // Replaced: where it is written meanwhile, until committed
};

} // namespace Quorvane
