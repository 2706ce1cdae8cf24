#pragma once

#include "playback/ErrorText.h"

#include <QByteArray>
#include <QString>

#include <curl/curl.h>

#include <mutex>
#include <string>

// libcurl, loaded from its shared library at the first use instead of linked:
// with the TLS, Kerberos, LDAP and ssh libraries under it, it costs megabytes
// from the moment it is mapped, also in a run that never downloads.
// api() may be called from any thread: the first call loads the library,
// resolves its functions and runs curl_global_init, and every call returns
// what that gave. The functions' types come from curl's own header, so every
// call through them is checked as a direct call would be. The global state
// is cleaned up when the object goes, which must be after its last download.
class CurlLibrary final {
public:
    static constexpr const char* kFileName = "libcurl.so.4";

    struct Api {
        decltype(&::curl_global_init) globalInit = nullptr;
        decltype(&::curl_global_cleanup) globalCleanup = nullptr;
        decltype(&::curl_easy_init) easyInit = nullptr;
        decltype(&::curl_easy_cleanup) easyCleanup = nullptr;
        decltype(&::curl_easy_setopt) easySetopt = nullptr;
        decltype(&::curl_easy_perform) easyPerform = nullptr;
        decltype(&::curl_easy_getinfo) easyGetinfo = nullptr;
        decltype(&::curl_easy_strerror) easyStrerror = nullptr;
        decltype(&::curl_slist_append) slistAppend = nullptr;
        decltype(&::curl_slist_free_all) slistFreeAll = nullptr;
    };

    explicit CurlLibrary(std::string fileName = kFileName);
    ~CurlLibrary();
    CurlLibrary(const CurlLibrary&) = delete;
    CurlLibrary& operator=(const CurlLibrary&) = delete;

    // Null when the library, one of its functions or its global set-up
    // failed; failure() then says why.
    const Api* api();
    // Why api() is null, in words; empty when it is not.
    const QString& failure();

private:
    void load();

    std::string m_fileName;
    std::once_flag m_loaded;
    void* m_library = nullptr;
    Api m_api;
    bool m_ready = false;
    QString m_failure;
};

// What libcurl told of the transfer on handle that ended with result, for
// failureInWords(): its code, its message (errorText, else the code's own),
// the system's error number and the last status line the server sent.
TechnicalFailure curlFailure(const CurlLibrary::Api& api, CURL* handle, CURLcode result,
                             const char* errorText, const QString& url,
                             const QByteArray& statusLine);
