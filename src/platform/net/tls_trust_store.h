#pragma once

#include <QByteArray>

#include <curl/curl.h>

namespace folvarin {

// The authorities TLS connections trust, loaded into one OpenSSL store the first time a connection
// needs them and handed to every connection after, so that a new connection costs its handshake
// and not the reading of the system's authorities again. A store is kept for the system's
// authorities and one for each set of authorities a request names (by their content), for the
// life of the program.
class TlsTrustStore
{
public:
    // Has libcurl hand the store for `authoritiesPem` (PEM certificates; empty: the system's) to
    // each TLS connection of `easy`, in place of its own CA file and folder; false when this
    // libcurl cannot (it then reads its own, as it did).
    static bool attach(CURL *easy, const QByteArray &authoritiesPem);

    // How many stores were built so far.
    static int buildCount();
};

} // namespace folvarin
