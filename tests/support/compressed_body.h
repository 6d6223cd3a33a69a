#pragma once

#include <QByteArray>

namespace folvarin::test {

// `data` compressed as an HTTP body: gzip (windowBits 31), zlib-wrapped deflate (15) or raw deflate
// (-15); empty if zlib refused.
QByteArray compressedBody(const QByteArray &data, int windowBits);

// A gzip body whose deflate stream is broken a few bytes in, with a reason zlib names.
QByteArray brokenGzipBody(const QByteArray &data);

} // namespace folvarin::test
