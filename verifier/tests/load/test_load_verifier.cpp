// Loads the verifier the way its host does: by file name at run time, with
// no link-time knowledge of it, binding what it calls by name.
#include "platform/qvSharedLibrary.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace
{

const char* const kVerifierPath = QV_VERIFIER_PATH;

} // namespace

TEST(VerifierLoad, LoadsWithEverySymbolResolved)
{
    platform::qvSharedLibrary library;
    ASSERT_TRUE(library.Load(kVerifierPath)) << library.GetLastError();
    EXPECT_TRUE(library.IsLoaded());

    // A C++ export bound by its linker name answers as the library's own code.
    typedef uint8_t (*ToByte)(float);
    const ToByte toByte =
        reinterpret_cast<ToByte>(library.GetSymbol("_ZN8Verifier8qvvColor6ToByteEf"));
    ASSERT_NE(nullptr, toByte) << library.GetLastError();
    EXPECT_EQ(127, toByte(0.5f));
    EXPECT_EQ(255, toByte(1.5f));

    library.Unload();
    EXPECT_FALSE(library.IsLoaded());
}

TEST(VerifierLoad, MissingExportsAndFilesAreReportedNotFatal)
{
    platform::qvSharedLibrary library;
    EXPECT_EQ(nullptr, library.GetSymbol("CreateVerifier"));
    EXPECT_EQ("no library is loaded", library.GetLastError());

    ASSERT_TRUE(library.Load(kVerifierPath)) << library.GetLastError();
    EXPECT_EQ(nullptr, library.GetSymbol("NoSuchExportOfTheVerifier"));
    EXPECT_NE(std::string::npos, library.GetLastError().find("NoSuchExportOfTheVerifier"));

    platform::qvSharedLibrary missing;
    EXPECT_FALSE(missing.Load("/nonexistent/libqvVerifier.so"));
    EXPECT_NE(std::string::npos, missing.GetLastError().find("/nonexistent/libqvVerifier.so"));
}
