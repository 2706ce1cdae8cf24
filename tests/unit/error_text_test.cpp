#include "playback/ErrorText.h"

#include "support/CaseName.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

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

}  // namespace
