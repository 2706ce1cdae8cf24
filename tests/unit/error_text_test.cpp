#include "playback/ErrorText.h"

#include "support/CaseName.h"
#include "support/QtPrinters.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <cerrno>

namespace {

struct TextCase {
    const char* name;
    const char* text;
    const char* expected;
};

class ErrorTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(ErrorTextTest, AddressesLoseUserPasswordAndQuery) {
    const TextCase& c = GetParam();
    EXPECT_EQ(withoutSecrets(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ErrorTextTest,
    ::testing::Values(
        TextCase{"Plain", "http://radio.example:8000/live", "http://radio.example:8000/live"},
        TextCase{"UserAndPassword", "http://ann:secret@radio.example:8000/live",
                 "http://radio.example:8000/live"},
        TextCase{"Query", "https://radio.example/live.mp3?sid=1&token=abc",
                 "https://radio.example/live.mp3"},
        TextCase{"SlashInPassword", "http://ann:se/cr?et@radio.example/live?k=v",
                 "http://radio.example/live"},
        TextCase{"InsideAMessage",
                 "Not Found (404), URL: http://u:p@127.0.0.1:9/a?x=1, Redirect to: (NULL)",
                 "Not Found (404), URL: http://127.0.0.1:9/a, Redirect to: (NULL)"},
        TextCase{"TwoAddresses", "from mms://u@a.example/x?1 to http://b.example/y?2",
                 "from mms://a.example/x to http://b.example/y"},
        TextCase{"LocalFile", "file:///home/ann/radio.ogg: not found",
                 "file:///home/ann/radio.ogg: not found"},
        TextCase{"NoAddress", "Could not resolve server name.", "Could not resolve server name."}),
    CaseName());

using Origin = TechnicalFailure::Origin;
using MediaKind = TechnicalFailure::MediaKind;

struct WordsCase {
    const char* name;
    TechnicalFailure failure;
    const char* expected;
};

TechnicalFailure network(const char* address, int code, const char* text, int osError = 0,
                         const char* statusLine = "") {
    TechnicalFailure failure;
    failure.address = QString::fromUtf8(address);
    failure.curlCode = code;
    failure.text = QString::fromUtf8(text);
    failure.osError = osError;
    failure.statusLine = QString::fromUtf8(statusLine);
    return failure;
}

TechnicalFailure media(const char* address, MediaKind kind, const char* text, const char* detail,
                       const char* format = "") {
    TechnicalFailure failure;
    failure.origin = Origin::Media;
    failure.address = QString::fromUtf8(address);
    failure.mediaKind = kind;
    failure.text = QString::fromUtf8(text);
    failure.detail = QString::fromUtf8(detail);
    failure.format = QString::fromUtf8(format);
    return failure;
}

// The source's debug text names where it failed before what it says.
constexpr const char* kSourceAt =
    "../ext/soup/gstsouphttpsrc.c(1683): gst_soup_http_src_parse_status (): "
    "/GstPlayBin:playbin0/GstURIDecodeBin:uridecodebin0/GstSoupHTTPSrc:source:\n";

class FailureInWordsTest : public ::testing::TestWithParam<WordsCase> {};

TEST_P(FailureInWordsTest, SaysItInOneSentence) {
    EXPECT_EQ(failureInWords(GetParam().failure), QString::fromUtf8(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Failures, FailureInWordsTest,
    ::testing::Values(
        WordsCase{"Refused",
                  network("http://127.0.0.1:8000/live", CURLE_COULDNT_CONNECT,
                          "Failed to connect to 127.0.0.1 port 8000 after 0 ms: Couldn't connect "
                          "to server",
                          ECONNREFUSED),
                  "Connection refused (127.0.0.1:8000)"},
        WordsCase{"RefusedSaidInTheText",
                  network("http://radio.example/live", CURLE_COULDNT_CONNECT,
                          "Failed to connect to radio.example port 80: Connection refused"),
                  "Connection refused (radio.example:80)"},
        WordsCase{"RefusedIpv6WithSecrets",
                  network("https://ann:secret@[::1]:8443/live?token=1", CURLE_COULDNT_CONNECT,
                          "Failed to connect to ::1 port 8443 after 0 ms: Couldn't connect to "
                          "server",
                          ECONNREFUSED),
                  "Connection refused ([::1]:8443)"},
        WordsCase{"Unreachable",
                  network("http://10.1.2.3:8000/", CURLE_COULDNT_CONNECT,
                          "Failed to connect to 10.1.2.3 port 8000 after 3 ms: Couldn't connect "
                          "to server",
                          ENETUNREACH),
                  "10.1.2.3:8000 cannot be reached from here"},
        WordsCase{"HostNotFound",
                  network("http://radio.invalid:8000/live", CURLE_COULDNT_RESOLVE_HOST,
                          "Could not resolve host: radio.invalid"),
                  "Host not found (radio.invalid)"},
        WordsCase{"HttpStatus",
                  network("http://radio.example/gone.pls", CURLE_HTTP_RETURNED_ERROR,
                          "The requested URL returned error: 404", 0, "HTTP/1.1 404 Not Found"),
                  "HTTP 404 Not Found"},
        WordsCase{"IcyStatus",
                  network("http://radio.example:8000/", CURLE_HTTP_RETURNED_ERROR,
                          "The requested URL returned error: 401", 0, "ICY 401 Unauthorized"),
                  "HTTP 401 Unauthorized"},
        WordsCase{"NoData",
                  network("http://radio.example/list.pls", CURLE_OPERATION_TIMEDOUT,
                          "Operation too slow. Less than 1 bytes/sec transferred the last 8 "
                          "seconds"),
                  "The server sent no data for 8 s"},
        WordsCase{"NoAnswer",
                  network("https://radio.example/list.pls", CURLE_OPERATION_TIMEDOUT,
                          "Connection timed out after 10001 milliseconds"),
                  "No answer from radio.example:443"},
        WordsCase{"SelfSigned",
                  network("https://127.0.0.1:8443/list.pls", CURLE_PEER_FAILED_VERIFICATION,
                          "SSL certificate problem: self-signed certificate"),
                  "The certificate of 127.0.0.1 is not trusted: self-signed"},
        WordsCase{"Expired",
                  network("https://radio.example/", CURLE_PEER_FAILED_VERIFICATION,
                          "SSL certificate problem: certificate has expired"),
                  "The certificate of radio.example is not trusted: expired"},
        WordsCase{"UnknownIssuer",
                  network("https://radio.example/", CURLE_PEER_FAILED_VERIFICATION,
                          "SSL certificate problem: unable to get local issuer certificate"),
                  "The certificate of radio.example is not trusted: issued by an unknown "
                  "authority"},
        WordsCase{"OtherHost",
                  network("https://radio.example/", CURLE_PEER_FAILED_VERIFICATION,
                          "SSL: no alternative certificate subject name matches target host "
                          "name 'radio.example'"),
                  "The certificate of radio.example is not trusted: made out to another host"},
        WordsCase{"NothingAnswered",
                  network("http://radio.example/", CURLE_GOT_NOTHING, "Empty reply from server"),
                  "radio.example:80 closed the connection without an answer"},
        WordsCase{"UnknownCodeKeepsTheTextWithoutSecrets",
                  network("http://radio.example/", CURLE_BAD_CONTENT_ENCODING,
                          "Unrecognized content encoding at http://u:p@radio.example/?k=v"),
                  "Unrecognized content encoding at http://radio.example/"},
        WordsCase{
            "DeadPortBeforeItIsProbed",
            media("http://127.0.0.1:8000/", MediaKind::DataStream, "Internal data stream error.",
                  "../libs/gst/base/gstbasesrc.c(3132): gst_base_src_loop (): "
                  "/GstPlayBin:playbin0/GstURIDecodeBin:uridecodebin0/"
                  "GstSoupHTTPSrc:source:\nstreaming stopped, reason error (-5)"),
            "Could not connect to 127.0.0.1:8000"},
        WordsCase{"MediaHttpStatus",
                  media("http://127.0.0.1:8000/gone", MediaKind::NotFound, "Not Found",
                        (std::string(kSourceAt) +
                         "Not Found (404), URL: http://127.0.0.1:8000/gone, Redirect to: (NULL)")
                            .c_str()),
                  "HTTP 404 Not Found"},
        WordsCase{"MediaForbidden",
                  media("http://127.0.0.1:8000/", MediaKind::NotAuthorized, "Forbidden",
                        (std::string(kSourceAt) +
                         "Forbidden (403), URL: http://127.0.0.1:8000/, Redirect to: (NULL)")
                            .c_str()),
                  "HTTP 403 Forbidden"},
        WordsCase{"MissingPlugin",
                  media("http://127.0.0.1:8000/foo", MediaKind::MissingPlugin,
                        "Your GStreamer installation is missing a plug-in.",
                        "../gst/playback/gstdecodebin2.c(4719): gst_decode_bin_expose (): "
                        "/GstPlayBin:playbin0:\nno suitable plugins found:\nMissing decoder: "
                        "Foo (audio/x-foo)\n",
                        "audio/x-foo"),
                  "The stream's format (audio/x-foo) cannot be played: a GStreamer plugin is "
                  "missing"},
        WordsCase{"UnknownFormat",
                  media("http://127.0.0.1:8000/noise", MediaKind::UnknownFormat,
                        "Could not determine type of stream.", ""),
                  "The stream's format is not one that can be recognised"},
        WordsCase{"MissingFile",
                  media("file:///home/ann/radio.ogg", MediaKind::NotFound, "Resource not found.",
                        "No such file \"/home/ann/radio.ogg\""),
                  "The file cannot be found (/home/ann/radio.ogg)"},
        WordsCase{"Undecodable",
                  media("http://127.0.0.1:8000/", MediaKind::DecodeFailed,
                        "Could not decode stream.", ""),
                  "The stream could not be decoded"},
        WordsCase{"OtherKeepsTheText",
                  media("http://127.0.0.1:8000/", MediaKind::Other,
                        "Internal clock error at http://u:p@127.0.0.1:8000/?t=1", ""),
                  "Internal clock error at http://127.0.0.1:8000/"}),
    CaseName());

}  // namespace
