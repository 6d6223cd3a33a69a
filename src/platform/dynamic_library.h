#pragma once

#include <dlfcn.h>

namespace folvarin {

// A library the program opens at its first use instead of binding it before main. Opened local, so
// that its symbols stay out of the program's, and never closed: what it hands out (handles, stores,
// a document on another thread) may outlive anything that could close it.
class DynamicLibrary
{
public:
    // Warns, naming `what`, when the library cannot be opened.
    DynamicLibrary(const char *soname, const char *what);

    bool isOpen() const { return m_handle != nullptr; }

    // The function `name` into `into`, null when the library lacks it.
    template<typename F>
    void need(const char *name, F &into)
    {
        into = m_handle ? reinterpret_cast<F>(dlsym(m_handle, name)) : nullptr;
        if (!into && !m_missing)
            m_missing = name;
    }

    // Whether the library is open with every function needed so far; warns of the first it lacks.
    bool complete() const;

private:
    void *m_handle = nullptr;
    const char *m_what;
    const char *m_missing = nullptr;
};

} // namespace folvarin
