#include "checker/page/CharsetConverter.h"

#include <cerrno>
#include <iconv.h>

namespace Quorvane {

namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD"; // U+FFFD
constexpr size_t kChunk = 64 * 1024;

// One iconv descriptor, closed when it goes.
class Iconv
{
public:
    explicit Iconv(const QByteArray& from)
        : cd_(iconv_open("UTF-8", from.constData()))
    {
    }
    ~Iconv()
    {
        if (valid())
            iconv_close(cd_);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;

    bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return cd_; }

private:
    iconv_t cd_;
};

// Converts as much of [in, in + left) as fits into one chunk of out; returns iconv's errno, 0
// when all input was taken.
int convertChunk(iconv_t cd, char*& in, size_t& left, QByteArray& out)
{
    const qsizetype start = out.size();
    out.resize(start + qsizetype(kChunk));
    char* target = out.data() + start;
    size_t room = kChunk;
    const size_t result = iconv(cd, &in, &left, &target, &room);
    const int error = result == size_t(-1) ? errno : 0;
    out.resize(out.size() - qsizetype(room));
    return error;
}

} // namespace

bool CharsetConverter::knows(const QByteArray& charset)
{
    return Iconv(charset).valid();
}

QByteArray CharsetConverter::toUtf8(const QByteArray& text, const QByteArray& charset)
{
    Iconv converter(charset);
    if (!converter.valid())
        return text;
    QByteArray out;
    out.reserve(text.size() + text.size() / 4);
    char* in = const_cast<char*>(text.constData());
    size_t left = size_t(text.size());
    while (left > 0) {
        const int error = convertChunk(converter.get(), in, left, out);
        if (error == E2BIG || error == 0)
            continue;
        // EILSEQ or EINVAL: a byte the set does not define, or a sequence cut short.
        out.append(kReplacement);
        ++in;
        --left;
        iconv(converter.get(), nullptr, nullptr, nullptr, nullptr);
    }
    return out;
}

} // namespace Quorvane
