/*
 * Loads libcurl at run time and hands out its functions as a table of pointers. api() and
 * failure() both run load() once and then report its stored result, so a failed load is not tried
 * again. The table is published only after every function is found and the global set-up has
 * succeeded. curlFailure() gathers what a finished transfer tells about its failure.
 */
#include "playback/CurlLibrary.h"

#include <dlfcn.h>

#include <utility>

namespace {

// POSIX makes the address dlsym gives for a function callable through the
// function's own pointer type; this is the one conversion from it.
template <typename Function>
bool resolve(void* library, const char* name, Function*& function) {
    function = reinterpret_cast<Function*>(::dlsym(library, name));
    return function != nullptr;
}

// dlerror() describes the latest failed loader call and clears it, so this must run before any
// other such call.
QString loaderFailure() {
    const char* text = ::dlerror();
    return text != nullptr ? QString::fromLocal8Bit(text) : QStringLiteral("unknown error");
}

}  // namespace

CurlLibrary::CurlLibrary(std::string fileName) : m_fileName(std::move(fileName)) {}

// The global clean-up runs only if the set-up succeeded, and before the library handle is given
// back.
CurlLibrary::~CurlLibrary() {
    if (m_ready) {
        m_api.globalCleanup();
    }
    if (m_library != nullptr) {
        ::dlclose(m_library);
    }
}

// Threads that come during the first load wait in call_once, so none sees a half-filled table.
const CurlLibrary::Api* CurlLibrary::api() {
    std::call_once(m_loaded, [this] { load(); });
    return m_ready ? &m_api : nullptr;
}

// Loads as well, so it may be called before api().
const QString& CurlLibrary::failure() {
    std::call_once(m_loaded, [this] { load(); });
    return m_failure;
}

void CurlLibrary::load() {
    // Never unmapped: the libraries under libcurl leave exit handlers and
    // thread-specific data behind that would then point into nothing.
    m_library = ::dlopen(m_fileName.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (m_library == nullptr) {
        m_failure = loaderFailure();
        return;
    }
    Api api;
    // Stops at the first function not found, so that loaderFailure() speaks of that one.
    const bool resolved = resolve(m_library, "curl_global_init", api.globalInit) &&
                          resolve(m_library, "curl_global_cleanup", api.globalCleanup) &&
                          resolve(m_library, "curl_easy_init", api.easyInit) &&
                          resolve(m_library, "curl_easy_cleanup", api.easyCleanup) &&
                          resolve(m_library, "curl_easy_setopt", api.easySetopt) &&
                          resolve(m_library, "curl_easy_perform", api.easyPerform) &&
                          resolve(m_library, "curl_easy_getinfo", api.easyGetinfo) &&
                          resolve(m_library, "curl_easy_strerror", api.easyStrerror) &&
                          resolve(m_library, "curl_slist_append", api.slistAppend) &&
                          resolve(m_library, "curl_slist_free_all", api.slistFreeAll);
    if (!resolved) {
        m_failure = loaderFailure();
        return;
    }
    const CURLcode started = api.globalInit(CURL_GLOBAL_DEFAULT);
    if (started != CURLE_OK) {
        m_failure = QStringLiteral("curl_global_init: %1")
                        .arg(QString::fromUtf8(api.easyStrerror(started)));
        return;
    }
    // Copied only now: after a failed load m_api keeps its null pointers and m_ready stays false.
    m_api = api;
    m_ready = true;
}

// Call it before the handle is cleaned up; errorText must not be null, an empty text selects the
// code's own message.
TechnicalFailure curlFailure(const CurlLibrary::Api& api, CURL* handle, CURLcode result,
                             const char* errorText, const QString& url,
                             const QByteArray& statusLine) {
    TechnicalFailure failure;
    failure.address = url;
    failure.curlCode = result;
    failure.text = QString::fromUtf8(*errorText != '\0' ? errorText : api.easyStrerror(result));
    // Stays 0 when no system call failed.
    long osError = 0;
    api.easyGetinfo(handle, CURLINFO_OS_ERRNO, &osError);
    failure.osError = static_cast<int>(osError);
    failure.statusLine = QString::fromLatin1(statusLine);
    return failure;
}
