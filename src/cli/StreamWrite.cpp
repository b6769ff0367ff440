#include "cli/StreamWrite.h"

#include "text/QvError.h"

#include <cerrno>
#include <cstring>

namespace Quorvane {

using namespace Qt::StringLiterals;

namespace StreamWrite {

QString errorText(int error)
{
    return u"write error: "_s + QString::fromLocal8Bit(std::strerror(error));
}

void write(FILE* stream, QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return;
    errno = 0;
    if (std::fwrite(bytes.data(), 1, size_t(bytes.size()), stream) != size_t(bytes.size()))
        throw QvError(errorText(errno != 0 ? errno : EIO));
}

void flush(FILE* stream)
{
    errno = 0;
    // A stream that failed before (a write the buffer took but the system did not) stays failed.
    if (std::fflush(stream) != 0 || std::ferror(stream))
        throw QvError(errorText(errno != 0 ? errno : EIO));
}

} // namespace StreamWrite

} // namespace Quorvane
