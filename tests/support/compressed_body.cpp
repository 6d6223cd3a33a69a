/*
 * Compresses test data in memory with zlib, and damages a gzip result so that decoding it fails.
 */
#include "compressed_body.h"

#include <zlib.h>

namespace folvarin::test {

QByteArray compressedBody(const QByteArray &data, int windowBits)
{
    z_stream z{};
    if (deflateInit2(&z, 9, Z_DEFLATED, windowBits, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    // deflateBound() gives the worst-case size, so a single deflate() with Z_FINISH is enough; the
    // unused tail is cut off afterwards.
    QByteArray out(qsizetype(deflateBound(&z, uLong(data.size()))), Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    const int rc = deflate(&z, Z_FINISH);
    out.resize(out.size() - qsizetype(z.avail_out));
    deflateEnd(&z);
    return rc == Z_STREAM_END ? out : QByteArray();
}

QByteArray brokenGzipBody(const QByteArray &data)
{
    // Deflate reads bits from the lowest up: 0x07 is 111, a last-block flag of 1 followed by type
    // 3.
    QByteArray out = compressedBody(data, 31);
    // After the 10-byte gzip header: block type 3, which deflate does not have.
    if (out.size() > 12)
        out[10] = char(0x07);
    return out;
}

} // namespace folvarin::test
