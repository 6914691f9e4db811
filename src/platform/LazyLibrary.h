#pragma once
// A shared library opened at its first use instead of at program start. A
// library linked directly is mapped and relocated at every start, which costs
// resident memory even in a session that never calls it; one opened here costs
// nothing until then. It is opened once (thread-safe) and never closed.
#include <QtGlobal>

#include <dlfcn.h>
#include <initializer_list>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

class LazyLibrary {
public:
    // The names are tried in order (the run-time name first, e.g. "libzip.so.4").
    LazyLibrary(std::initializer_list<const char*> names) : m_names(names) {}
    LazyLibrary(const LazyLibrary&) = delete;
    LazyLibrary& operator=(const LazyLibrary&) = delete;

    // The library's handle, or nullptr when none of the names opens (logged once).
    void* handle()
    {
        std::call_once(m_once, [this] {
            for (const char* name : m_names) {
                m_handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
                if (m_handle)
                    return;
                m_error = dlerror();
            }
            qWarning("%s could not be loaded: %s", m_names.empty() ? "?" : m_names.front(), m_error.c_str());
        });
        return m_handle;
    }

    // One entry point, or nullptr when the library or the symbol is missing.
    template <typename Fn>
    Fn resolve(const char* symbol)
    {
        void* lib = handle();
        if (!lib)
            return nullptr;
        void* fn = dlsym(lib, symbol);
        if (!fn)
            qWarning("%s has no %s", m_names.front(), symbol);
        return reinterpret_cast<Fn>(fn);
    }

    // Why the library did not open (empty when it did or was not tried yet).
    std::string errorString() const { return m_handle ? std::string() : m_error; }

private:
    std::vector<const char*> m_names;
    std::once_flag m_once;
    void* m_handle = nullptr;
    std::string m_error;
};

} // namespace platform

// The name a symbol has after the library's headers renamed it (OpenSSL and
// ICU map their public names to versioned ones with macros).
#define KS_SYMBOL_NAME_(x) #x
#define KS_SYMBOL_NAME(x) KS_SYMBOL_NAME_(x)
