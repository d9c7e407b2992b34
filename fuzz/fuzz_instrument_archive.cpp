// The zip-based instrument readers (Bruker BRML, Rigaku RASX) on any members:
// the first byte picks the format and the scan, the rest is split at each
// "\n--member--\n" into the members the format names, which are zipped and
// read. Random archive bytes seldom get past the zip checks; this way the XML
// and row readers behind them see every mutation. Whatever is read is a valid
// pattern; whatever is refused has one line that names the file.
#include <zip.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/pattern_read_checks.h"
#include "pattern/pattern_reader.h"

namespace {

constexpr std::string_view kSeparator = "\n--member--\n";

const std::vector<std::string> kBrmlMembers = {"Experiment0/RawData0.xml",
                                               "Experiment0/RawData1.xml"};
const std::vector<std::string> kRasxMembers = {
    "Data0/Profile0.txt", "Data0/MesurementConditions0.xml", "Data0/Profile1.txt"};

// The members zipped in memory, or "" when libzip declines.
std::string ZipInMemory(const std::vector<std::string>& names,
                        const std::vector<std::string_view>& contents) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (source == nullptr) {
        return "";
    }
    zip_t* archive = zip_open_from_source(source, ZIP_TRUNCATE, &error);
    if (archive == nullptr) {
        zip_source_free(source);
        return "";
    }
    zip_source_keep(source);
    for (std::size_t i = 0; i < contents.size() && i < names.size(); ++i) {
        zip_source_t* member =
            zip_source_buffer(archive, contents[i].data(), contents[i].size(), 0);
        if (member != nullptr && zip_file_add(archive, names[i].c_str(), member, 0) < 0) {
            zip_source_free(member);
        }
    }
    std::string bytes;
    if (zip_close(archive) == 0 && zip_source_open(source) == 0) {
        char buffer[4096];
        zip_int64_t got = 0;
        while ((got = zip_source_read(source, buffer, sizeof buffer)) > 0) {
            bytes.append(buffer, static_cast<std::size_t>(got));
        }
        zip_source_close(source);
    } else if (zip_close(archive) != 0) {
        zip_discard(archive);
    }
    zip_source_free(source);
    zip_error_fini(&error);
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    const bool brml = (data[0] & 1) == 0;
    const std::string name = brml ? "f.brml" : "f.rasx";
    lemvo::PatternOptions options;
    options.block = 1 + (data[0] >> 4) % 2;
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    std::vector<std::string_view> contents;
    std::size_t at = 0;
    while (contents.size() < 3) {
        const std::size_t end = rest.find(kSeparator, at);
        contents.push_back(
            rest.substr(at, end == std::string_view::npos ? rest.size() - at : end - at));
        if (end == std::string_view::npos) {
            break;
        }
        at = end + kSeparator.size();
    }
    const std::string bytes = ZipInMemory(brml ? kBrmlMembers : kRasxMembers, contents);
    if (bytes.empty()) {
        return 0;
    }
    lemvo::Pattern pattern;
    std::string error;
    const bool read = lemvo::ReadPatternData(bytes, name, options, pattern, error);
    lemvo::fuzz::CheckPatternRead(read, name, options.block, pattern, error);
    return 0;
}

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libxy.so\n";
}
