/*
 * Checks loading curl at run time: the default library must give a usable function table and an
 * empty failure text, while a wrong file name must give a null table and a failure that says what
 * was absent. The parameterised cases pass their file name and expected text to one test body.
 */
#include "playback/CurlLibrary.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

namespace {

TEST(CurlLibrary, LoadsTheInstalledLibraryWithEveryFunction) {
    CurlLibrary library;

    const CurlLibrary::Api* api = library.api();

    // Stops here on null, since the last check calls through the table.
    ASSERT_NE(api, nullptr) << library.failure().toStdString();
    EXPECT_TRUE(library.failure().isEmpty());
    EXPECT_STREQ(api->easyStrerror(CURLE_OK), "No error");
}

struct MissingCase {
    const char* name;
    const char* fileName;
    const char* mentions;  // what the failure must name
};

void PrintTo(const MissingCase& c, std::ostream* os) {
    *os << c.name;
}

class CurlLibraryMissingTest : public ::testing::TestWithParam<MissingCase> {};

TEST_P(CurlLibraryMissingTest, SaysWhatIsMissingInsteadOfFailingLater) {
    CurlLibrary library(GetParam().fileName);

    EXPECT_EQ(library.api(), nullptr);
    // Asking again after a failed load must still give null.
    EXPECT_EQ(library.api(), nullptr);
    EXPECT_TRUE(library.failure().contains(QLatin1String(GetParam().mentions)))
        << library.failure().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Libraries, CurlLibraryMissingTest,
    ::testing::Values(MissingCase{"NoSuchLibrary", "libcurl-orvanta-missing.so.4",
                                  "libcurl-orvanta-missing.so.4"},
                      // present, but without curl's functions
                      MissingCase{"AnotherLibrary", "libc.so.6", "curl_global_init"}),
    CaseName());

}  // namespace
