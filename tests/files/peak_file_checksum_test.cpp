// The SHA-256 a report names for a peak set file: the digest `sha256sum`
// prints, given only while the file still holds the peaks analysed.
#include "files/peak_file_checksum.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "files/peak_file.h"
#include "files/text_reader.h"
#include "model/dspacing_pair.h"
#include "temp_dir.h"
#include "tests/model/worked_example.h"

namespace lemvo {
namespace {

using testing::TempDir;

// What sha256sum prints for the file, its 64 digits.
std::string Sha256Sum(const std::string& path) {
    std::FILE* pipe = ::popen(("sha256sum '" + path + "'").c_str(), "r");
    if (pipe == nullptr) {
        return "";
    }
    char text[65] = {};
    const std::size_t read = std::fread(text, 1, 64, pipe);
    ::pclose(pipe);
    return std::string(text, read);
}

// The peaks as the window holds them after picking the file.
PeakSet PeaksOf(const std::string& bytes) {
    TextReader reader(bytes);
    PeakSet peaks;
    DSpacingPair pair;
    ApplyPeakFileLines(ReadPeakLines(reader), peaks, pair);
    return peaks;
}

TEST(PeakFileChecksum, NamesTheBytesOnlyWhileTheyHoldThePeaksShown) {
    TempDir dir;
    const std::string worked = test::WorkedPksText();
    // Lines that are no numbers, a byte order mark and LF ends read as peaks too.
    const std::string odd =
        "\xEF\xBB\xBF"
        "6.22\n0.40\nabc\n\n" +
        std::string(14, '\n');
    dir.Write("worked.pks", worked);
    dir.Write("odd.pks", odd);
    ASSERT_EQ(Sha256Sum(dir.File("worked.pks")).size(), 64u) << "sha256sum is not installed";

    PeakSet edited = PeaksOf(worked);
    edited.breadth[Order(3)] = 0.26f;
    PeakSet chosen = PeaksOf(worked);  // other orders chosen: still the file's peaks
    chosen.selected[Order(2)] = 0;

    const struct {
        const char* name;
        PeakSet shown;
        bool named;
    } rows[] = {
        {"worked.pks", PeaksOf(worked), true},
        {"worked.pks", chosen, true},
        {"odd.pks", PeaksOf(odd), true},
        {"worked.pks", edited, false},        // a field edited since the file was read
        {"worked.pks", PeaksOf(odd), false},  // the file replaced since
        {"missing.pks", PeaksOf(worked), false},
        {"", PeaksOf(worked), false},
    };
    for (const auto& row : rows) {
        const std::string path = *row.name ? dir.File(row.name) : "";
        EXPECT_EQ(PeakFileSha256(path, row.shown), row.named ? Sha256Sum(path) : "") << row.name;
    }
}

TEST(PeakFileChecksum, NamesNoDigestOfWhatIsNoPeakSetFile) {
    TempDir dir;
    std::filesystem::create_directory(dir.File("folder.pks"));
    ASSERT_EQ(::mkfifo(dir.File("fifo.pks").c_str(), 0600), 0);
    // Larger than any peak set file, though it starts as one.
    dir.Write("large.pks", test::WorkedPksText() + std::string(2 << 20, '\n'));
    const PeakSet peaks = PeaksOf(test::WorkedPksText());
    for (const char* name : {"folder.pks", "fifo.pks", "large.pks"}) {
        EXPECT_EQ(PeakFileSha256(dir.File(name), peaks), "") << name;  // and does not block
    }
}

}  // namespace
}  // namespace lemvo
