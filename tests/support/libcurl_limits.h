#pragma once

#include <curl/curl.h>

namespace folvarin::test {

// Whether libcurl fails a compressed body that was cut short inside an answer whose framing is
// whole. libcurl 7 (Debian 12 has 7.88) hands on what it could decompress as the whole body, so a
// test of that road expects its failure there; later libcurl releases check the stream's end, and
// on one that still did not, the test says so.
inline bool libcurlTellsACompressedBodyCutShort()
{
    return curl_version_info(CURLVERSION_NOW)->version_num >= 0x080000;
}
inline constexpr const char *kCutCompressedBodyGap =
    "libcurl 7 reads a compressed body cut short inside a whole answer as whole";

} // namespace folvarin::test
