#include "GzipBomb.h"

#include <stdexcept>
#include <zlib.h>

QByteArray gzipOfZeros(qint64 inflatedBytes)
{
    z_stream stream{};
    // 15 window bits plus 16 asks for a gzip header and trailer around the deflate data; run
    // length matching packs zeros as tightly as a full search, only much faster.
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_RLE) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    static const QByteArray zeros(1024 * 1024, '\0');
    QByteArray packed;
    char buffer[64 * 1024];
    qint64 left = inflatedBytes;
    int result = Z_OK;
    do {
        const qint64 piece = qMin<qint64>(left, zeros.size());
        left -= piece;
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.constData()));
        stream.avail_in = uInt(piece);
        const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        do {
            stream.next_out = reinterpret_cast<Bytef*>(buffer);
            stream.avail_out = sizeof buffer;
            result = deflate(&stream, flush);
            packed.append(buffer, qsizetype(sizeof buffer - stream.avail_out));
        } while (stream.avail_out == 0);
    } while (left > 0);
    deflateEnd(&stream);
    if (result != Z_STREAM_END)
        throw std::runtime_error("deflate did not finish");
    return packed;
}
