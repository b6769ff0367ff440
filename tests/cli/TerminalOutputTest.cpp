// What export and report write to standard output shows a terminal every control character
// visibly, as the tool's other output does, and gives a file or a pipe the bytes as they are.
#include "cli/OutputFile.h"

#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

using namespace Quorvane;
using namespace Qt::StringLiterals;

namespace {

const QByteArray kWritten = "Name,URL\r\n\x1b]0;owned\x07"
                            "Evil\x1b[2J,\xe2\x80\xae"
                            "exe.txt\r\nnext\n";

// Everything the other end of a descriptor has to read now.
QByteArray readAvailable(int fd)
{
    QByteArray read;
    char buffer[4096];
    pollfd waiting{fd, POLLIN, 0};
    while (::poll(&waiting, 1, 200) > 0) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        read.append(buffer, n);
    }
    return read;
}

void writeThrough(FILE* stream)
{
    OutputFile output(u"-"_s, stream);
    output.write(kWritten);
    output.commit();
}

} // namespace

TEST(TerminalOutput, ATerminalIsShownControlCharactersAndKeepsTheLineEnds)
{
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
        GTEST_SKIP() << "no pseudo-terminal to write to";
    const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    termios raw{};
    ASSERT_EQ(::tcgetattr(slave, &raw), 0);
    ::cfmakeraw(&raw); // the bytes as written, without the terminal's own line ends
    ASSERT_EQ(::tcsetattr(slave, TCSANOW, &raw), 0);
    FILE* terminal = ::fdopen(slave, "w");
    ASSERT_NE(terminal, nullptr);
    writeThrough(terminal);
    EXPECT_EQ(readAvailable(master).toStdString(),
              "Name,URL\r\n\\x1b]0;owned\\x07Evil\\x1b[2J,\\u202eexe.txt\r\nnext\n");
    std::fclose(terminal);
    ::close(master);
}

TEST(TerminalOutput, APipeGetsTheBytesAsTheyAre)
{
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    FILE* pipe = ::fdopen(ends[1], "w");
    ASSERT_NE(pipe, nullptr);
    writeThrough(pipe);
    std::fclose(pipe);
    EXPECT_EQ(readAvailable(ends[0]), kWritten);
    ::close(ends[0]);
}
