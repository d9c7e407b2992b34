// The module of the pattern readers that the window program reads patterns
// through (ui/pattern_loader.cpp), loaded from beside the program: it reads
// as the readers linked into this test do.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

#include "analysis/reader_module.h"
#include "pattern/pattern_reader.h"
#include "tests/files/temp_dir.h"

namespace lemvo::testing {
namespace {

// Reads the same inputs through the readers linked into the test, through the loaded module's
// function pointers and through ReadPatternWithModule, and requires equal outcomes. The linked
// readers set the expectation, so no result is written down here, and a failure must match in its
// message as well. Inputs are files or bytes in memory, and the last part covers bytes that cannot
// be supplied.
TEST(ReaderModule, ReadsAsTheReadersDo) {
    const PatternReaderModule& module = LoadedPatternReaders();
    ASSERT_NE(module.read, nullptr) << module.failure;
    ASSERT_NE(module.readData, nullptr);
    ASSERT_NE(module.globs, nullptr);
    EXPECT_EQ(module.failure, "");
    // Equal addresses show that a second call hands back the same module object instead of a new
    // one.
    EXPECT_EQ(&LoadedPatternReaders(), &module);  // loaded once

    TempDir dir;
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before any reader opens it.
    std::ofstream(dir.File("short.xy")) << "2.00 10\n2.02 11\n";
    const std::string held =
        "2.00 10\n2.02 11\n2.04 12\n2.06 13\n2.08 14\n2.10 15\n2.12 16\n"
        "2.14 17\n2.16 18\n2.18 19\n";
    // An empty wavelength leaves the choice to the reader; a given one must reach the readers on
    // both sides of the module boundary alike.
    const auto options = [](int block, std::optional<double> wavelength) {
        PatternOptions options;
        options.block = block;
        options.wavelength = wavelength;
        return options;
    };
    // The rows vary the block, the wavelength and the source. none.xy is never written, so that
    // row compares how both sides fail.
    const struct {
        std::string path;  // a file, or "" for `held` in memory
        PatternOptions options;
    } rows[] = {
        {LEMVO_SOURCE_DIR "/data/illite_smectite.xy", options(1, std::nullopt)},
        {LEMVO_SOURCE_DIR "/data/illite_smectite.xy", options(1, 1.7890)},
        {LEMVO_SOURCE_DIR "/data/illite_smectite.xy", options(2, std::nullopt)},
        {dir.File("short.xy"), options(1, std::nullopt)},
        {dir.File("none.xy"), options(1, std::nullopt)},
        {"", options(1, std::nullopt)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        // Each way of reading gets fresh objects, so nothing left by one read can make another
        // look right.
        Pattern direct;
        Pattern loaded;
        std::string directError;
        std::string loadedError;
        const bool directOk =
            row.path.empty() ? ReadPatternData(held, "held.xy", row.options, direct, directError)
                             : ReadPatternFile(row.path, row.options, direct, directError);
        const bool loadedOk =
            row.path.empty() ? module.readData(held, "held.xy", row.options, loaded, loadedError)
                             : module.read(row.path, row.options, loaded, loadedError);
        EXPECT_EQ(loadedOk, directOk);
        EXPECT_EQ(loadedError, directError);
        // The numbers are compared exactly, without a tolerance: the same input through the same
        // readers should give the same values.
        EXPECT_EQ(loaded.x, direct.x);
        EXPECT_EQ(loaded.y, direct.y);
        EXPECT_EQ(loaded.format, direct.format);
        EXPECT_EQ(loaded.yUnit, direct.yUnit);
        EXPECT_EQ(loaded.radiation.alpha1, direct.radiation.alpha1);
        EXPECT_EQ(loaded.radiation.alpha2, direct.radiation.alpha2);
        EXPECT_EQ(loaded.note, direct.note);

        // The same through the one read of the module both programs call.
        Pattern through;
        std::string throughError;
        const bool throughOk =
            row.path.empty()
                ? ReadPatternWithModule("held.xy", row.options, through, throughError,
                                        [&held](std::string_view& bytes, std::string&) {
                                            // Only a view is handed over, so the bytes must
                                            // outlive the read; held is declared outside the loop
                                            // and does.
                                            bytes = held;
                                            return true;
                                        })
                : ReadPatternWithModule(row.path, row.options, through, throughError);
        EXPECT_EQ(throughOk, directOk);
        EXPECT_EQ(throughError, directError);
        EXPECT_EQ(through.x, direct.x);
        EXPECT_EQ(through.y, direct.y);
    }
    // Bytes that cannot be had are no read: their reason stands.
    Pattern none;
    std::string why;
    // The supplier returns false after setting the error. That text must come back unchanged, with
    // nothing added, and the pattern must stay empty.
    EXPECT_FALSE(ReadPatternWithModule("-", PatternOptions{}, none, why,
                                       [](std::string_view&, std::string& error) {
                                           error = "-: cannot read standard input: Is a directory";
                                           return false;
                                       }));
    EXPECT_EQ(why, "-: cannot read standard input: Is a directory");
    EXPECT_TRUE(none.x.empty());
    // Both sides are made strings so that the text is compared, not the address of two copies of
    // it.
    EXPECT_EQ(std::string(module.globs()), std::string(PatternFileGlobs()));
}

}  // namespace
}  // namespace lemvo::testing
