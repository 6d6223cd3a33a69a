#include "platform/openssl_library.h"

#include <openssl/opensslv.h>

#include <QtGlobal>

#include <atomic>
#include <optional>
#include <cstring>
#include <dlfcn.h>

namespace folvarin {

namespace {

// The libraries of the OpenSSL the program is compiled against, as Debian's libssl3 names them.
static_assert(OPENSSL_VERSION_MAJOR == 3, "the sonames below are OpenSSL 3's");
constexpr const char *kLibcrypto = "libcrypto.so.3";
constexpr const char *kLibssl = "libssl.so.3";

std::atomic<bool> g_loaded{false};

template<typename F>
bool resolve(void *handle, const char *name, F &into)
{
    into = reinterpret_cast<F>(dlsym(handle, name));
    return into != nullptr;
}

std::optional<OpenSsl> open()
{
    // Local: their symbols stay out of the program's. Never closed: what they hand out (stores,
    // contexts) may outlive anything that could close them.
    void *crypto = dlopen(kLibcrypto, RTLD_NOW | RTLD_LOCAL);
    void *ssl = crypto ? dlopen(kLibssl, RTLD_NOW | RTLD_LOCAL) : nullptr;
    if (!crypto || !ssl) {
        qWarning("OpenSSL could not be opened: %s", dlerror());
        return std::nullopt;
    }
    OpenSsl l;
    bool all = true;
    const auto need = [&all](void *handle, const char *name, auto &into) { all = resolve(handle, name, into) && all; };
    need(crypto, "BIO_free", l.BIO_free);
    need(crypto, "BIO_new_mem_buf", l.BIO_new_mem_buf);
    need(crypto, "CRYPTO_memcmp", l.CRYPTO_memcmp);
    need(crypto, "EVP_CIPHER_CTX_ctrl", l.EVP_CIPHER_CTX_ctrl);
    need(crypto, "EVP_CIPHER_CTX_free", l.EVP_CIPHER_CTX_free);
    need(crypto, "EVP_CIPHER_CTX_new", l.EVP_CIPHER_CTX_new);
    need(crypto, "EVP_CipherFinal_ex", l.EVP_CipherFinal_ex);
    need(crypto, "EVP_CipherInit_ex", l.EVP_CipherInit_ex);
    need(crypto, "EVP_CipherUpdate", l.EVP_CipherUpdate);
    need(crypto, "EVP_aes_256_gcm", l.EVP_aes_256_gcm);
    need(crypto, "EVP_sha256", l.EVP_sha256);
    need(crypto, "PEM_read_bio_X509", l.PEM_read_bio_X509);
    need(crypto, "PKCS5_PBKDF2_HMAC", l.PKCS5_PBKDF2_HMAC);
    need(crypto, "RAND_bytes", l.RAND_bytes);
    need(crypto, "X509_STORE_add_cert", l.X509_STORE_add_cert);
    need(crypto, "X509_STORE_free", l.X509_STORE_free);
    need(crypto, "X509_STORE_load_file", l.X509_STORE_load_file);
    need(crypto, "X509_STORE_load_path", l.X509_STORE_load_path);
    need(crypto, "X509_STORE_new", l.X509_STORE_new);
    need(crypto, "X509_STORE_set_default_paths", l.X509_STORE_set_default_paths);
    need(crypto, "X509_STORE_set_flags", l.X509_STORE_set_flags);
    need(crypto, "X509_STORE_up_ref", l.X509_STORE_up_ref);
    need(crypto, "X509_free", l.X509_free);
    need(ssl, "SSL_CTX_set_cert_store", l.SSL_CTX_set_cert_store);
    if (!all) {
        qWarning("OpenSSL lacks a function the program calls: %s", dlerror());
        return std::nullopt;
    }
    g_loaded = true;
    return l;
}

} // namespace

const OpenSsl *openSsl()
{
    static const std::optional<OpenSsl> l = open();
    return l ? &*l : nullptr;
}

bool isOpenSslLoaded()
{
    return g_loaded;
}

void cleanseMemory(void *data, std::size_t size)
{
    explicit_bzero(data, size);
}

} // namespace folvarin
