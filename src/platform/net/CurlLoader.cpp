// libcurl is opened on first use instead of at program start. Linked directly,
// it brings in its whole dependency chain (TLS, Kerberos, LDAP, SSH, RTMP ...)
// at every start, several MiB of resident pages for a program that may send
// nothing all day. This file defines the libcurl entry points the program calls
// and forwards each to the library opened with dlopen; when the library cannot
// be opened, every call fails the way libcurl itself fails to initialise.
#define CURL_DISABLE_TYPECHECK 1
#include <curl/curl.h>

#include "platform/LazyLibrary.h"

#include <cstdarg>

namespace {

template <typename Fn>
Fn resolve(const char* name)
{
    static platform::LazyLibrary library{"libcurl.so.4", "libcurl.so"};
    return library.resolve<Fn>(name);
}

// One resolved pointer per entry point, looked up once.
#define KS_CURL_FN(ret, name, params)                                                                                   \
    using name##_fn = ret(*) params;                                                                                     \
    name##_fn name##_ptr()                                                                                               \
    {                                                                                                                    \
        static name##_fn fn = resolve<name##_fn>(#name);                                                                 \
        return fn;                                                                                                       \
    }

KS_CURL_FN(CURLcode, curl_global_init, (long))
KS_CURL_FN(void, curl_global_cleanup, (void))
KS_CURL_FN(CURL*, curl_easy_init, (void))
KS_CURL_FN(void, curl_easy_cleanup, (CURL*))
KS_CURL_FN(void, curl_easy_reset, (CURL*))
KS_CURL_FN(CURLcode, curl_easy_perform, (CURL*))
KS_CURL_FN(CURLcode, curl_easy_pause, (CURL*, int))
KS_CURL_FN(const char*, curl_easy_strerror, (CURLcode))
KS_CURL_FN(CURLcode, curl_easy_getinfo, (CURL*, CURLINFO, ...))
KS_CURL_FN(CURLcode, curl_easy_setopt, (CURL*, CURLoption, ...))
KS_CURL_FN(char*, curl_easy_escape, (CURL*, const char*, int))
KS_CURL_FN(void, curl_free, (void*))
KS_CURL_FN(curl_slist*, curl_slist_append, (curl_slist*, const char*))
KS_CURL_FN(void, curl_slist_free_all, (curl_slist*))
KS_CURL_FN(curl_version_info_data*, curl_version_info, (CURLversion))
KS_CURL_FN(curl_mime*, curl_mime_init, (CURL*))
KS_CURL_FN(void, curl_mime_free, (curl_mime*))
KS_CURL_FN(curl_mimepart*, curl_mime_addpart, (curl_mime*))
KS_CURL_FN(CURLcode, curl_mime_data, (curl_mimepart*, const char*, size_t))
KS_CURL_FN(CURLcode, curl_mime_name, (curl_mimepart*, const char*))
KS_CURL_FN(CURLcode, curl_mime_type, (curl_mimepart*, const char*))
KS_CURL_FN(CURLcode, curl_mime_filename, (curl_mimepart*, const char*))
KS_CURL_FN(CURLcode, curl_mime_encoder, (curl_mimepart*, const char*))
KS_CURL_FN(CURLcode, curl_mime_subparts, (curl_mimepart*, curl_mime*))
KS_CURL_FN(CURLcode, curl_mime_headers, (curl_mimepart*, curl_slist*, int))
KS_CURL_FN(CURLM*, curl_multi_init, (void))
KS_CURL_FN(CURLMcode, curl_multi_cleanup, (CURLM*))
KS_CURL_FN(CURLMcode, curl_multi_add_handle, (CURLM*, CURL*))
KS_CURL_FN(CURLMcode, curl_multi_remove_handle, (CURLM*, CURL*))
KS_CURL_FN(CURLMcode, curl_multi_perform, (CURLM*, int*))
KS_CURL_FN(CURLMcode, curl_multi_poll, (CURLM*, struct curl_waitfd*, unsigned int, int, int*))
KS_CURL_FN(CURLMcode, curl_multi_wakeup, (CURLM*))
KS_CURL_FN(CURLMsg*, curl_multi_info_read, (CURLM*, int*))
KS_CURL_FN(const char*, curl_multi_strerror, (CURLMcode))

#undef KS_CURL_FN

} // namespace

extern "C" {

CURLcode curl_global_init(long flags)
{
    auto fn = curl_global_init_ptr();
    return fn ? fn(flags) : CURLE_FAILED_INIT;
}
void curl_global_cleanup(void)
{
    if (auto fn = curl_global_cleanup_ptr())
        fn();
}
CURL* curl_easy_init(void)
{
    auto fn = curl_easy_init_ptr();
    return fn ? fn() : nullptr;
}
void curl_easy_cleanup(CURL* h)
{
    if (auto fn = curl_easy_cleanup_ptr())
        fn(h);
}
void curl_easy_reset(CURL* h)
{
    if (auto fn = curl_easy_reset_ptr())
        fn(h);
}
CURLcode curl_easy_perform(CURL* h)
{
    auto fn = curl_easy_perform_ptr();
    return fn ? fn(h) : CURLE_FAILED_INIT;
}
CURLcode curl_easy_pause(CURL* h, int bitmask)
{
    auto fn = curl_easy_pause_ptr();
    return fn ? fn(h, bitmask) : CURLE_FAILED_INIT;
}
const char* curl_easy_strerror(CURLcode code)
{
    auto fn = curl_easy_strerror_ptr();
    return fn ? fn(code) : "libcurl could not be loaded";
}

// Every information item takes one pointer.
CURLcode curl_easy_getinfo(CURL* h, CURLINFO info, ...)
{
    va_list ap;
    va_start(ap, info);
    void* out = va_arg(ap, void*);
    va_end(ap);
    auto fn = curl_easy_getinfo_ptr();
    return fn ? fn(h, info, out) : CURLE_FAILED_INIT;
}

// The option number tells the type of its one argument.
CURLcode curl_easy_setopt(CURL* h, CURLoption option, ...)
{
    auto fn = curl_easy_setopt_ptr();
    va_list ap;
    va_start(ap, option);
    CURLcode rc = CURLE_FAILED_INIT;
    if (option < CURLOPTTYPE_OBJECTPOINT) {
        long v = va_arg(ap, long);
        if (fn)
            rc = fn(h, option, v);
    } else if (option < CURLOPTTYPE_OFF_T || option >= CURLOPTTYPE_BLOB) {
        // object, string, list and callback-data pointers, function pointers, blobs
        void* v = va_arg(ap, void*);
        if (fn)
            rc = fn(h, option, v);
    } else {
        curl_off_t v = va_arg(ap, curl_off_t);
        if (fn)
            rc = fn(h, option, v);
    }
    va_end(ap);
    return rc;
}

char* curl_easy_escape(CURL* h, const char* s, int length)
{
    auto fn = curl_easy_escape_ptr();
    return fn ? fn(h, s, length) : nullptr;
}
void curl_free(void* p)
{
    if (auto fn = curl_free_ptr())
        fn(p);
}
curl_slist* curl_slist_append(curl_slist* list, const char* s)
{
    auto fn = curl_slist_append_ptr();
    return fn ? fn(list, s) : nullptr;
}
void curl_slist_free_all(curl_slist* list)
{
    if (auto fn = curl_slist_free_all_ptr())
        fn(list);
}
curl_version_info_data* curl_version_info(CURLversion v)
{
    auto fn = curl_version_info_ptr();
    return fn ? fn(v) : nullptr;
}
curl_mime* curl_mime_init(CURL* h)
{
    auto fn = curl_mime_init_ptr();
    return fn ? fn(h) : nullptr;
}
void curl_mime_free(curl_mime* m)
{
    if (auto fn = curl_mime_free_ptr())
        fn(m);
}
curl_mimepart* curl_mime_addpart(curl_mime* m)
{
    auto fn = curl_mime_addpart_ptr();
    return fn ? fn(m) : nullptr;
}
CURLcode curl_mime_data(curl_mimepart* p, const char* data, size_t size)
{
    auto fn = curl_mime_data_ptr();
    return fn ? fn(p, data, size) : CURLE_FAILED_INIT;
}
CURLcode curl_mime_name(curl_mimepart* p, const char* name)
{
    auto fn = curl_mime_name_ptr();
    return fn ? fn(p, name) : CURLE_FAILED_INIT;
}
CURLcode curl_mime_type(curl_mimepart* p, const char* type)
{
    auto fn = curl_mime_type_ptr();
    return fn ? fn(p, type) : CURLE_FAILED_INIT;
}
CURLcode curl_mime_filename(curl_mimepart* p, const char* name)
{
    auto fn = curl_mime_filename_ptr();
    return fn ? fn(p, name) : CURLE_FAILED_INIT;
}
CURLcode curl_mime_encoder(curl_mimepart* p, const char* encoding)
{
    auto fn = curl_mime_encoder_ptr();
    return fn ? fn(p, encoding) : CURLE_FAILED_INIT;
}
CURLcode curl_mime_subparts(curl_mimepart* p, curl_mime* sub)
{
    auto fn = curl_mime_subparts_ptr();
    return fn ? fn(p, sub) : CURLE_FAILED_INIT;
}
CURLcode curl_mime_headers(curl_mimepart* p, curl_slist* headers, int take)
{
    auto fn = curl_mime_headers_ptr();
    return fn ? fn(p, headers, take) : CURLE_FAILED_INIT;
}
CURLM* curl_multi_init(void)
{
    auto fn = curl_multi_init_ptr();
    return fn ? fn() : nullptr;
}
CURLMcode curl_multi_cleanup(CURLM* m)
{
    auto fn = curl_multi_cleanup_ptr();
    return fn ? fn(m) : CURLM_INTERNAL_ERROR;
}
CURLMcode curl_multi_add_handle(CURLM* m, CURL* h)
{
    auto fn = curl_multi_add_handle_ptr();
    return fn ? fn(m, h) : CURLM_INTERNAL_ERROR;
}
CURLMcode curl_multi_remove_handle(CURLM* m, CURL* h)
{
    auto fn = curl_multi_remove_handle_ptr();
    return fn ? fn(m, h) : CURLM_INTERNAL_ERROR;
}
CURLMcode curl_multi_perform(CURLM* m, int* running)
{
    auto fn = curl_multi_perform_ptr();
    return fn ? fn(m, running) : CURLM_INTERNAL_ERROR;
}
CURLMcode curl_multi_poll(CURLM* m, struct curl_waitfd* fds, unsigned int nfds, int timeoutMs, int* numfds)
{
    auto fn = curl_multi_poll_ptr();
    return fn ? fn(m, fds, nfds, timeoutMs, numfds) : CURLM_INTERNAL_ERROR;
}
CURLMcode curl_multi_wakeup(CURLM* m)
{
    auto fn = curl_multi_wakeup_ptr();
    return fn ? fn(m) : CURLM_INTERNAL_ERROR;
}
CURLMsg* curl_multi_info_read(CURLM* m, int* left)
{
    auto fn = curl_multi_info_read_ptr();
    return fn ? fn(m, left) : nullptr;
}
const char* curl_multi_strerror(CURLMcode code)
{
    auto fn = curl_multi_strerror_ptr();
    return fn ? fn(code) : "libcurl could not be loaded";
}

} // extern "C"
