/*
 * Binds the OpenSSL functions the program calls at run time and serves them as one table of
 * pointers. The first openSsl() call opens libcrypto and libssl, looks up each function by name
 * and keeps the outcome, good or bad, for the rest of the run; later calls only read it.
 * cleanseMemory stands apart and needs neither library.
 */
#include "platform/openssl_library.h"

#include <openssl/opensslv.h>

#include "platform/dynamic_library.h"

#include <cstring>
#include <optional>

namespace folvarin {

namespace {

// The libraries of the OpenSSL the program is compiled against, as Debian's libssl3 names them.
static_assert(OPENSSL_VERSION_MAJOR == 3, "the sonames below are OpenSSL 3's");
constexpr const char *kLibcrypto = "libcrypto.so.3";
constexpr const char *kLibssl = "libssl.so.3";

std::optional<OpenSsl> open()
{
    DynamicLibrary crypto(kLibcrypto, "OpenSSL's libcrypto");
    if (!crypto.isOpen())
        return std::nullopt;
    DynamicLibrary ssl(kLibssl, "OpenSSL's libssl");
    OpenSsl l;
    crypto.need("BIO_free", l.BIO_free);
    crypto.need("BIO_new_mem_buf", l.BIO_new_mem_buf);
    crypto.need("CRYPTO_memcmp", l.CRYPTO_memcmp);
    crypto.need("EVP_CIPHER_CTX_ctrl", l.EVP_CIPHER_CTX_ctrl);
    crypto.need("EVP_CIPHER_CTX_free", l.EVP_CIPHER_CTX_free);
    crypto.need("EVP_CIPHER_CTX_new", l.EVP_CIPHER_CTX_new);
    crypto.need("EVP_CipherFinal_ex", l.EVP_CipherFinal_ex);
    crypto.need("EVP_CipherInit_ex", l.EVP_CipherInit_ex);
    crypto.need("EVP_CipherUpdate", l.EVP_CipherUpdate);
    crypto.need("EVP_aes_256_gcm", l.EVP_aes_256_gcm);
    crypto.need("EVP_sha256", l.EVP_sha256);
    crypto.need("PEM_read_bio_X509", l.PEM_read_bio_X509);
    crypto.need("PKCS5_PBKDF2_HMAC", l.PKCS5_PBKDF2_HMAC);
    crypto.need("RAND_bytes", l.RAND_bytes);
    crypto.need("X509_STORE_add_cert", l.X509_STORE_add_cert);
    crypto.need("X509_STORE_free", l.X509_STORE_free);
    crypto.need("X509_STORE_load_file", l.X509_STORE_load_file);
    crypto.need("X509_STORE_load_path", l.X509_STORE_load_path);
    crypto.need("X509_STORE_new", l.X509_STORE_new);
    crypto.need("X509_STORE_set_default_paths", l.X509_STORE_set_default_paths);
    crypto.need("X509_STORE_set_flags", l.X509_STORE_set_flags);
    crypto.need("X509_STORE_up_ref", l.X509_STORE_up_ref);
    crypto.need("X509_free", l.X509_free);
    ssl.need("SSL_CTX_set_cert_store", l.SSL_CTX_set_cert_store);
    if (!crypto.complete() || !ssl.complete())
        return std::nullopt;
    return l;
}

} // namespace

const OpenSsl *openSsl()
{
    // C++ initialises this static once, and threads that arrive meanwhile wait for it. An empty
    // result is kept as well, so a failed opening is not tried again before the program restarts.
    static const std::optional<OpenSsl> l = open();
    return l ? &*l : nullptr;
}

void cleanseMemory(void *data, std::size_t size)
{
    // A plain memset on a buffer that is not read again may be removed as a dead store;
    // explicit_bzero is defined not to be.
    explicit_bzero(data, size);
}

} // namespace folvarin
