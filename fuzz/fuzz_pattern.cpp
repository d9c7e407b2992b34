// The pattern reader on any bytes, under every name whose extension steers the
// choice of format: the first byte picks the name and the scan, the rest is the
// file. Whatever it reads is a valid pattern; whatever it refuses has a message
// that names the file.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/pattern_read_checks.h"
#include "pattern/pattern_reader.h"

namespace {

constexpr std::string_view kNames[] = {"f.xy",  "f.csv", "f.uxd", "f.xrdml", "f.dat", "f.cpi",
                                       "f.raw", "f.rd",  "f.udf", "f.txt",   "f.gz",  "f.tsv"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    const std::string name(kNames[data[0] % std::size(kNames)]);
    lemvo::PatternOptions options;
    options.block = 1 + (data[0] >> 4) % 3;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

    lemvo::Pattern pattern;
    std::string error;
    const bool read = lemvo::ReadPatternData(bytes, name, options, pattern, error);
    lemvo::fuzz::CheckPatternRead(read, name, options.block, pattern, error);
    return 0;
}

// xylib's readers leak the scan they were building when a damaged file makes them
// throw halfway; the reader frees all it owns, so only leaks from inside xylib
// are let pass.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libxy.so\n";
}
