#include "platform/net/tls_trust_store.h"

#include "platform/openssl_library.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>

namespace folvarin {

namespace {

// Made only once the libraries are open.
struct StoreFree {
    void operator()(X509_STORE *store) const { openSsl()->X509_STORE_free(store); }
};
using Store = std::unique_ptr<X509_STORE, StoreFree>;

std::atomic<int> g_built{0};

// The system's authorities where this libcurl would read them itself (its built-in CA file and
// folder), so that the same peers are trusted as before.
bool loadSystemAuthorities(const OpenSsl &o, X509_STORE *store)
{
    CURL *easy = curl_easy_init();
    if (!easy)
        return false;
    const char *file = nullptr;
    const char *folder = nullptr;
    curl_easy_getinfo(easy, CURLINFO_CAINFO, &file);
    curl_easy_getinfo(easy, CURLINFO_CAPATH, &folder);
    bool loaded = false;
    if (file && *file)
        loaded = o.X509_STORE_load_file(store, file) == 1;
    if (folder && *folder)
        loaded = o.X509_STORE_load_path(store, folder) == 1 || loaded;
    if (!file && !folder)
        loaded = o.X509_STORE_set_default_paths(store) == 1;
    curl_easy_cleanup(easy);
    return loaded;
}

bool loadAuthorities(const OpenSsl &o, X509_STORE *store, const QByteArray &pem)
{
    BIO *bio = o.BIO_new_mem_buf(pem.constData(), int(pem.size()));
    if (!bio)
        return false;
    int added = 0;
    while (X509 *certificate = o.PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) {
        added += o.X509_STORE_add_cert(store, certificate) == 1;
        o.X509_free(certificate);
    }
    o.BIO_free(bio);
    return added > 0;
}

Store build(const OpenSsl &o, const QByteArray &pem)
{
    Store store(o.X509_STORE_new());
    if (!store)
        return nullptr;
    if (!(pem.isEmpty() ? loadSystemAuthorities(o, store.get()) : loadAuthorities(o, store.get(), pem)))
        return nullptr;
    // What libcurl sets on the store it builds itself: a chain may end at any trusted certificate,
    // and one in the store is taken before one the peer sent.
    o.X509_STORE_set_flags(store.get(), X509_V_FLAG_TRUSTED_FIRST | X509_V_FLAG_PARTIAL_CHAIN);
    g_built.fetch_add(1);
    return store;
}

// The store for `pem`, built on first need; null when it could not be.
X509_STORE *storeFor(const OpenSsl &o, const QByteArray &pem)
{
    static std::mutex mutex;
    static std::map<QByteArray, Store> stores;
    const std::lock_guard<std::mutex> lock(mutex);
    auto it = stores.find(pem);
    if (it == stores.end()) {
        Store store = build(o, pem);
        if (!store)
            return nullptr;
        it = stores.emplace(pem, std::move(store)).first;
    }
    return it->second.get();
}

// libcurl's CURLOPT_SSL_CTX_FUNCTION, once its context is set up: the shared store in place of the
// one libcurl made, the connection holding a reference of its own.
CURLcode handOver(CURL *, void *context, void *store)
{
    // Set only with a store, which is made once the libraries are open.
    const OpenSsl *o = openSsl();
    auto *x509 = static_cast<X509_STORE *>(store);
    if (o->X509_STORE_up_ref(x509) != 1)
        return CURLE_SSL_CACERT_BADFILE;
    o->SSL_CTX_set_cert_store(static_cast<SSL_CTX *>(context), x509);
    return CURLE_OK;
}

} // namespace

bool TlsTrustStore::attach(CURL *easy, const QByteArray &authoritiesPem)
{
    const curl_version_info_data *info = curl_version_info(CURLVERSION_NOW);
    if (!info->ssl_version || qstrncmp(info->ssl_version, "OpenSSL/", 8) != 0)
        return false;
    const OpenSsl *o = openSsl();
    if (!o)
        return false;
    X509_STORE *store = storeFor(*o, authoritiesPem);
    if (!store)
        return false;
    if (curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, &handOver) != CURLE_OK
        || curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, static_cast<void *>(store)) != CURLE_OK) {
        curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, static_cast<void *>(nullptr));
        return false;
    }
    // libcurl then reads no CA file or folder of its own for each connection. libcurl 7.88 fills
    // the connection's store after this callback has run (so into the shared one) and keeps that
    // store in its CA cache for later connections, whatever they trust: the cache is off.
    curl_easy_setopt(easy, CURLOPT_CA_CACHE_TIMEOUT, 0L);
    curl_easy_setopt(easy, CURLOPT_CAINFO, static_cast<const char *>(nullptr));
    curl_easy_setopt(easy, CURLOPT_CAPATH, static_cast<const char *>(nullptr));
    return true;
}

int TlsTrustStore::buildCount()
{
    return g_built.load();
}

} // namespace folvarin
