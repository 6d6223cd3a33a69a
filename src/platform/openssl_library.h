#pragma once

#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <cstddef>

namespace folvarin {

// OpenSSL's libraries are opened at their first use rather than at the program's start: binding
// them took some 5 ms of every start before main, and the sign-in window calls neither. The
// functions the program calls, each under its own name.
struct OpenSsl {
    decltype(&::BIO_free) BIO_free = nullptr;
    decltype(&::BIO_new_mem_buf) BIO_new_mem_buf = nullptr;
    decltype(&::CRYPTO_memcmp) CRYPTO_memcmp = nullptr;
    decltype(&::EVP_CIPHER_CTX_ctrl) EVP_CIPHER_CTX_ctrl = nullptr;
    decltype(&::EVP_CIPHER_CTX_free) EVP_CIPHER_CTX_free = nullptr;
    decltype(&::EVP_CIPHER_CTX_new) EVP_CIPHER_CTX_new = nullptr;
    decltype(&::EVP_CipherFinal_ex) EVP_CipherFinal_ex = nullptr;
    decltype(&::EVP_CipherInit_ex) EVP_CipherInit_ex = nullptr;
    decltype(&::EVP_CipherUpdate) EVP_CipherUpdate = nullptr;
    decltype(&::EVP_aes_256_gcm) EVP_aes_256_gcm = nullptr;
    decltype(&::EVP_sha256) EVP_sha256 = nullptr;
    decltype(&::PEM_read_bio_X509) PEM_read_bio_X509 = nullptr;
    decltype(&::PKCS5_PBKDF2_HMAC) PKCS5_PBKDF2_HMAC = nullptr;
    decltype(&::RAND_bytes) RAND_bytes = nullptr;
    decltype(&::X509_STORE_add_cert) X509_STORE_add_cert = nullptr;
    decltype(&::X509_STORE_free) X509_STORE_free = nullptr;
    decltype(&::X509_STORE_load_file) X509_STORE_load_file = nullptr;
    decltype(&::X509_STORE_load_path) X509_STORE_load_path = nullptr;
    decltype(&::X509_STORE_new) X509_STORE_new = nullptr;
    decltype(&::X509_STORE_set_default_paths) X509_STORE_set_default_paths = nullptr;
    decltype(&::X509_STORE_set_flags) X509_STORE_set_flags = nullptr;
    decltype(&::X509_STORE_up_ref) X509_STORE_up_ref = nullptr;
    decltype(&::X509_free) X509_free = nullptr;
    // libssl's, for the contexts libcurl makes.
    decltype(&::SSL_CTX_set_cert_store) SSL_CTX_set_cert_store = nullptr;
};

// The libraries' functions, opened by the first call from any thread; null when they cannot be
// opened or lack one of them, and the caller fails as on an error of OpenSSL's.
const OpenSsl *openSsl();

// Overwrites `size` bytes at `data` with zeros in a way the compiler keeps: for secrets, without
// opening the libraries for it.
void cleanseMemory(void *data, std::size_t size);

} // namespace folvarin
