#pragma once

namespace folvarin {

// libcurl is opened at its first call rather than at the program's start: it and the 25 libraries
// it brings (two TLS stacks, Kerberos, LDAP, SSH) took some 20 ms of every start before main, and
// the sign-in window calls no one. The curl_* functions the program calls are defined in
// curl_library.cpp and hand each call to the library's own.

// Opens libcurl now if it is not open yet: for a thread that may wait, so that the first call
// made on the window's thread finds it open. False when it cannot be opened.
bool loadLibcurl();

} // namespace folvarin
