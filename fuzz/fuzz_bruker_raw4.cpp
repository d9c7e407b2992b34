// The Bruker RAW version 4 reader on any records: the first byte picks the
// scan, the rest is the file, its first seven bytes made "RAW4.00" so that
// every mutation reaches the records behind the signature. Whatever is read is
// a valid pattern; whatever is refused has one line that names the file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/pattern_read_checks.h"
#include "pattern/pattern_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    lemvo::PatternOptions options;
    options.block = 1 + data[0] % 3;
    std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    bytes.replace(0, 7, "RAW4.00");
    const std::string name = "f.raw";
    lemvo::Pattern pattern;
    std::string error;
    const bool read = lemvo::ReadPatternData(bytes, name, options, pattern, error);
    lemvo::fuzz::CheckPatternRead(read, name, options.block, pattern, error);
    return 0;
}
