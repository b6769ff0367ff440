// Charset sniffing and conversion on any bytes and any Content-Type: the result is valid UTF-8
// (or the bytes kept), never more than three bytes per input byte, and a page that declares a
// charset keeps its declaration whatever follows its first kilobyte.
#include "FuzzCheck.h"
#include "checker/page/PageCharset.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <string>

using namespace Quorvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    const std::string header = input.ConsumeRandomLengthString(64);
    const std::string rest = input.ConsumeRemainingBytesAsString();
    const QByteArray contentType(header.data(), qsizetype(header.size()));
    const QByteArray body(rest.data(), qsizetype(rest.size()));

    const QByteArray charset = PageCharset::declared(body, contentType);
    const QByteArray text = PageCharset::toUtf8(body, contentType);
    FuzzCheck::require(text.size() <= 3 * body.size() + 3, "conversion grows at most threefold");
    if (text != body)
        FuzzCheck::require(QUtf8StringView(text).isValidUtf8(), "a converted page is valid UTF-8");
    const QByteArray padded = body.first(qMin(body.size(), PageCharset::kPrescanBytes))
            + QByteArray(8, ' ') + "<meta charset=koi8-r>";
    if (body.size() >= PageCharset::kPrescanBytes)
        FuzzCheck::requireEqual(PageCharset::declared(padded, contentType), charset,
                                "only the first kilobyte is prescanned");
    return 0;
}
