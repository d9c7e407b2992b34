// The sample pattern in data/: the committed file is what its generator makes,
// the reader takes it, and the basal peak fit finds the truths written beside it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "pattern/pattern_reader.h"
#include "profile/basal_peaks.h"
#include "tests/files/temp_dir.h"

namespace lemvo {
namespace {

// Runs the sample generator through the shell, comparing its files byte for byte with the
// committed ones and its exit codes and usage text with a table. The committed pattern then goes
// through ReadPatternFile, is copied field by field into a PatternInput, and the fit is held
// against fixed numbers. The generator tests write into temporary folders of their own, so the
// tests share just this path and need no order.
const std::string kSample = std::string(LEMVO_DATA_DIR) + "/illite_smectite.xy";

TEST(SamplePattern, IsWhatItsGeneratorWrites) {
    testing::TempDir dir;
    // The quotes keep a temporary path with blanks in it one shell argument.
    const std::string command =
        std::string(LEMVO_SAMPLE_GENERATOR) + " '" + dir.path().string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    for (const char* name : {"illite_smectite.xy", "illite_smectite.truth.json"}) {
        EXPECT_EQ(testing::ReadBytes(dir.File(name)),
                  testing::ReadBytes(std::string(LEMVO_DATA_DIR) + "/" + name))
            << name << " differs from what tools/make_sample_pattern writes";
    }
}

TEST(SamplePattern, GeneratorPrintsItsUsageAndWritesNoFolderForAnOption) {
    testing::TempDir dir;
    const struct {
        const char* arguments;
        int status;
        const char* output;  // the file its usage goes to
    } rows[] = {
        {"--help", 0, "out.txt"}, {"-h", 0, "out.txt"},  {"--bogus", 2, "err.txt"},
        {"", 2, "err.txt"},       {"a b", 2, "err.txt"},
    };
    for (const auto& row : rows) {
        // Running inside the temporary folder means that an argument wrongly taken for a folder
        // name would create it here, where the check below looks.
        const std::string command = "cd '" + dir.path().string() +
                                    "' && rm -f out.txt err.txt && " + LEMVO_SAMPLE_GENERATOR +
                                    " " + row.arguments + " >out.txt 2>err.txt";
        // system() gives a wait status, not the exit code: on Linux an exit with 2 arrives as 512.
        // WEXITSTATUS has a meaning just when WIFEXITED holds.
        const int raw = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(raw)) << row.arguments;
        EXPECT_EQ(WEXITSTATUS(raw), row.status) << row.arguments;
        // With a start position of 0, rfind can match at the very beginning alone, so this is a
        // prefix test.
        EXPECT_EQ(
            testing::ReadBytes(dir.File(row.output)).rfind("usage: make_sample_pattern DIR\n", 0),
            0u)
            << row.arguments;
        for (const char* folder : {"--help", "-h", "--bogus", "a", "b"})
            EXPECT_FALSE(std::filesystem::exists(dir.File(folder))) << row.arguments;
    }
}

// Position and integral breadth of each order, as the truth file gives them.
struct Truth {
    int order;
    double position;
    double integralBreadth;
};

TEST(SamplePattern, BasalPeakFitFindsTheTruths) {
    Pattern pattern;
    std::string error;
    ASSERT_TRUE(ReadPatternFile(kSample, {}, pattern, error)) << error;
    EXPECT_EQ(pattern.x.size(), 2901u);
    // The file names no wavelength, so the fit below works with the reader's default radiation.
    EXPECT_EQ(pattern.radiation.source, WavelengthSource::kDefault);

    PatternInput input;
    input.twoTheta = pattern.x;
    input.counts = pattern.y;
    input.wavelength1 = pattern.radiation.alpha1;
    input.wavelength2 = pattern.radiation.alpha2;
    input.ratio2 = pattern.radiation.ratio;
    const PeakFitResult result =
        FitBasalPeaks(input, 17.0, 10.0, {1, 2, 3, 4, 5, 6, 7, 8}, PeakFitOptions{});
    ASSERT_EQ(result.error, "");
    // Needed before the loop: order n is looked up at index n - 1, order 5 at index 4.
    ASSERT_EQ(result.peaks.size(), 8u);
    // The strong orders (heights of 1,500 counts and more) of the truth file.
    const Truth truths[] = {
        {1, 6.285882, 1.063309}, {3, 16.254552, 0.766073}, {5, 26.349039, 0.467349}};
    for (const Truth& truth : truths) {
        const FittedPeak& peak = result.peaks[static_cast<std::size_t>(truth.order - 1)];
        EXPECT_EQ(peak.status, PeakStatus::kFitted) << truth.order << " " << peak.reason;
        EXPECT_NEAR(peak.position, truth.position, 0.01) << "order " << truth.order;
        // A relative tolerance, unlike the position's: for order 5 it allows 0.444 to 0.491.
        EXPECT_NEAR(peak.integralBreadth / truth.integralBreadth, 1.0, 0.05)
            << "order " << truth.order;
    }
}

}  // namespace
}  // namespace lemvo
