/*
 * Opens a shared library and reports whether it and its needed functions are there.
 */
#include "platform/dynamic_library.h"

#include <QtGlobal>

namespace folvarin {

// Keeps `what` as a bare pointer for complete() to print, so the text must outlive this object.
DynamicLibrary::DynamicLibrary(const char *soname, const char *what)
    : m_handle(dlopen(soname, RTLD_NOW | RTLD_LOCAL))
    , m_what(what)
{
    if (!m_handle)
        qWarning("%s could not be opened: %s", what, dlerror());
}

bool DynamicLibrary::complete() const
{
    if (!m_handle)
        return false;
    if (m_missing)
        qWarning("%s lacks a function the program calls: %s", m_what, m_missing);
    return !m_missing;
}

} // namespace folvarin
