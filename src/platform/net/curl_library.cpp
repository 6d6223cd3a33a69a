/*
 * Defines the libcurl functions the program calls as thin forwarders to the shared library, which
 * is opened while the program runs instead of being linked. The first forwarder called, or
 * loadLibcurl(), fills one table of function pointers, and later calls read that same table. When
 * the table is not usable, each forwarder returns a failure value of its own kind, so callers meet
 * an ordinary libcurl error. Variadic calls can't be passed on as they stand: their one value is
 * read here with the type its option implies, then handed over.
 */
#include "platform/net/curl_library.h"

#include <curl/curl.h>

#include "platform/dynamic_library.h"

#include <cstdarg>

// The names are written in parentheses below: curl.h may define some of them as macros that
// check the argument's type, which must not expand in these definitions.

namespace folvarin {

namespace {

// The library Debian's libcurl4-openssl-dev links against (its soname has been 4 since 2006).
constexpr const char *kLibcurl = "libcurl.so.4";

// Each pointer takes its type from curl.h's own declaration, so a signature that changes there
// changes here too. A function added to this table also needs its need() line in openLibcurl() and
// a forwarder below.
struct Libcurl {
    decltype(&::curl_global_init) global_init = nullptr;
    decltype(&::curl_version_info) version_info = nullptr;
    decltype(&::curl_easy_init) easy_init = nullptr;
    decltype(&::curl_easy_setopt) easy_setopt = nullptr;
    decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&::curl_easy_perform) easy_perform = nullptr;
    decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&::curl_easy_strerror) easy_strerror = nullptr;
    decltype(&::curl_slist_append) slist_append = nullptr;
    decltype(&::curl_slist_free_all) slist_free_all = nullptr;
    decltype(&::curl_multi_init) multi_init = nullptr;
    decltype(&::curl_multi_setopt) multi_setopt = nullptr;
    decltype(&::curl_multi_add_handle) multi_add_handle = nullptr;
    decltype(&::curl_multi_remove_handle) multi_remove_handle = nullptr;
    decltype(&::curl_multi_socket_action) multi_socket_action = nullptr;
    decltype(&::curl_multi_info_read) multi_info_read = nullptr;
    decltype(&::curl_multi_cleanup) multi_cleanup = nullptr;
    decltype(&::curl_share_init) share_init = nullptr;
    decltype(&::curl_share_setopt) share_setopt = nullptr;
    decltype(&::curl_share_cleanup) share_cleanup = nullptr;
    // Stays false until every lookup has been made. The forwarders test this one flag before using
    // a pointer, not the pointers one by one.
    bool ok = false;
};

Libcurl openLibcurl()
{
    Libcurl l;
    // Local above all here: the program itself defines these functions, below.
    DynamicLibrary library(kLibcurl, "libcurl");
    // Returns the table with its pointers null and ok false, which turns every forwarder to its
    // failure value.
    if (!library.isOpen())
        return l;
    library.need("curl_global_init", l.global_init);
    library.need("curl_version_info", l.version_info);
    library.need("curl_easy_init", l.easy_init);
    library.need("curl_easy_setopt", l.easy_setopt);
    library.need("curl_easy_getinfo", l.easy_getinfo);
    library.need("curl_easy_perform", l.easy_perform);
    library.need("curl_easy_cleanup", l.easy_cleanup);
    library.need("curl_easy_strerror", l.easy_strerror);
    library.need("curl_slist_append", l.slist_append);
    library.need("curl_slist_free_all", l.slist_free_all);
    library.need("curl_multi_init", l.multi_init);
    library.need("curl_multi_setopt", l.multi_setopt);
    library.need("curl_multi_add_handle", l.multi_add_handle);
    library.need("curl_multi_remove_handle", l.multi_remove_handle);
    library.need("curl_multi_socket_action", l.multi_socket_action);
    library.need("curl_multi_info_read", l.multi_info_read);
    library.need("curl_multi_cleanup", l.multi_cleanup);
    library.need("curl_share_init", l.share_init);
    library.need("curl_share_setopt", l.share_setopt);
    library.need("curl_share_cleanup", l.share_cleanup);
    l.ok = library.complete();
    return l;
}

const Libcurl &libcurl()
{
    // Initialised once, even when several threads make the first call together: the others wait
    // for it. A failure is kept as well, so the library is not tried again in this process.
    static const Libcurl l = openLibcurl();
    return l;
}

// A variadic option value read as libcurl reads it: its type follows from the option's number.
template<typename Set, typename Handle, typename Option>
auto setCurlOption(Set set, Handle handle, Option option, va_list args)
{
    // The option types are bases 10000 apart, to which an option's own number is added, and multi
    // options use the same bases. CURLMOPT_PIPELINING is 3 and is read as a long;
    // CURLMOPT_SOCKETDATA is 10002, an object pointer; CURLMOPT_SOCKETFUNCTION is 20001, a
    // function pointer. The tests must stay in rising order, since each one relies on those before
    // it having failed.
    const long number = long(option);
    if (number < CURLOPTTYPE_OBJECTPOINT)
        return set(handle, option, va_arg(args, long));
    if (number < CURLOPTTYPE_FUNCTIONPOINT)
        return set(handle, option, va_arg(args, void *));
    if (number < CURLOPTTYPE_OFF_T)
        return set(handle, option, va_arg(args, void (*)()));
    // Read as curl_off_t, not long, because long has only 32 bits on some platforms.
    if (number < CURLOPTTYPE_BLOB)
        return set(handle, option, va_arg(args, curl_off_t));
    // What remains are the blob options, whose value is a pointer to a struct curl_blob.
    return set(handle, option, va_arg(args, void *));
}

} // namespace

// Only opens the library and looks up its functions; curl_global_init remains a separate call.
bool loadLibcurl()
{
    return libcurl().ok;
}

// With C linkage, inside the namespace or not, these are the functions curl.h declares.
// The options are enumerations, as libcurl declares them; va_start only needs their place, which
// the calling convention gives whatever their promoted type.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wvarargs"
#endif

extern "C" {

CURLcode(curl_global_init)(long flags)
{
    return libcurl().ok ? libcurl().global_init(flags) : CURLE_FAILED_INIT;
}

curl_version_info_data *(curl_version_info)(CURLversion version)
{
    // Without the library, a version that names no TLS stack.
    static curl_version_info_data none{};
    return libcurl().ok ? libcurl().version_info(version) : &none;
}

CURL *(curl_easy_init)(void)
{
    // A null handle is how libcurl itself reports failure here. CurlMulti::start() tests for it
    // and ends the transfer with CURLE_FAILED_INIT.
    return libcurl().ok ? libcurl().easy_init() : nullptr;
}

CURLcode(curl_easy_setopt)(CURL *curl, CURLoption option, ...)
{
    if (!libcurl().ok)
        return CURLE_FAILED_INIT;
    va_list args;
    va_start(args, option);
    const CURLcode r = setCurlOption(libcurl().easy_setopt, curl, option, args);
    // After setCurlOption() has read from args, this function may do nothing more with it than
    // va_end.
    va_end(args);
    return r;
}

CURLcode(curl_easy_getinfo)(CURL *curl, CURLINFO info, ...)
{
    if (!libcurl().ok)
        return CURLE_FAILED_INIT;
    // Every piece of information is written through a pointer.
    va_list args;
    va_start(args, info);
    // One read as void * serves for every CURLINFO, since the library knows from info what the
    // pointer refers to. On the failure return above nothing is written through it, so callers
    // must set their variable beforehand.
    void *into = va_arg(args, void *);
    va_end(args);
    return libcurl().easy_getinfo(curl, info, into);
}

CURLcode(curl_easy_perform)(CURL *curl)
{
    return libcurl().ok ? libcurl().easy_perform(curl) : CURLE_FAILED_INIT;
}

void(curl_easy_cleanup)(CURL *curl)
{
    // Without the library curl_easy_init() gave no handle, so there is nothing to release.
    if (libcurl().ok)
        libcurl().easy_cleanup(curl);
}

const char *(curl_easy_strerror)(CURLcode code)
{
    // The fallback is a string literal, so like libcurl's own texts it must not be freed.
    return libcurl().ok ? libcurl().easy_strerror(code) : "libcurl could not be opened";
}

struct curl_slist *(curl_slist_append)(struct curl_slist *list, const char *text)
{
    return libcurl().ok ? libcurl().slist_append(list, text) : nullptr;
}

void(curl_slist_free_all)(struct curl_slist *list)
{
    if (libcurl().ok)
        libcurl().slist_free_all(list);
}

CURLM *(curl_multi_init)(void)
{
    return libcurl().ok ? libcurl().multi_init() : nullptr;
}

CURLMcode(curl_multi_setopt)(CURLM *multi, CURLMoption option, ...)
{
    // The multi functions have their own error type, with no counterpart to CURLE_FAILED_INIT.
    if (!libcurl().ok)
        return CURLM_INTERNAL_ERROR;
    va_list args;
    va_start(args, option);
    const CURLMcode r = setCurlOption(libcurl().multi_setopt, multi, option, args);
    va_end(args);
    return r;
}

CURLMcode(curl_multi_add_handle)(CURLM *multi, CURL *curl)
{
    return libcurl().ok ? libcurl().multi_add_handle(multi, curl) : CURLM_INTERNAL_ERROR;
}

CURLMcode(curl_multi_remove_handle)(CURLM *multi, CURL *curl)
{
    return libcurl().ok ? libcurl().multi_remove_handle(multi, curl) : CURLM_INTERNAL_ERROR;
}

CURLMcode(curl_multi_socket_action)(CURLM *multi, curl_socket_t socket, int events, int *running)
{
    return libcurl().ok ? libcurl().multi_socket_action(multi, socket, events, running) : CURLM_INTERNAL_ERROR;
}

CURLMsg *(curl_multi_info_read)(CURLM *multi, int *left)
{
    // Null also means that no message is left, so a loop that reads until null, as in
    // CurlMulti::deliverEnded(), simply ends.
    return libcurl().ok ? libcurl().multi_info_read(multi, left) : nullptr;
}

CURLMcode(curl_multi_cleanup)(CURLM *multi)
{
    return libcurl().ok ? libcurl().multi_cleanup(multi) : CURLM_INTERNAL_ERROR;
}

CURLSH *(curl_share_init)(void)
{
    return libcurl().ok ? libcurl().share_init() : nullptr;
}

CURLSHcode(curl_share_setopt)(CURLSH *share, CURLSHoption option, ...)
{
    if (!libcurl().ok)
        return CURLSHE_NOT_BUILT_IN;
    va_list args;
    va_start(args, option);
    CURLSHcode r = CURLSHE_BAD_OPTION;
    // As libcurl reads them: what to share as an int, the lock functions and user data as pointers.
    switch (option) {
    // Share options are numbered 1, 2, 3 and so on without the type bases, so setCurlOption()
    // would take every one of them for a long.
    case CURLSHOPT_SHARE:
    case CURLSHOPT_UNSHARE:
        r = libcurl().share_setopt(share, option, va_arg(args, int));
        break;
    case CURLSHOPT_LOCKFUNC:
    case CURLSHOPT_UNLOCKFUNC:
        r = libcurl().share_setopt(share, option, va_arg(args, void (*)()));
        break;
    default:
        r = libcurl().share_setopt(share, option, va_arg(args, void *));
        break;
    }
    va_end(args);
    return r;
}

CURLSHcode(curl_share_cleanup)(CURLSH *share)
{
    return libcurl().ok ? libcurl().share_cleanup(share) : CURLSHE_NOT_BUILT_IN;
}

} // extern "C"

#if defined(__clang__)
#pragma clang diagnostic pop
#endif

} // namespace folvarin
