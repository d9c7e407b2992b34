// lemvo-cli's ReadPatternFile: the readers live in a module (cli/pattern_module.cpp)
// loaded the first time a command reads a pattern (analysis/reader_module), so
// that the commands that read none start without the readers' libraries. The
// tests and the helper lemvo-plot link the readers themselves; the window
// program has a loader of its own (ui/pattern_loader.cpp).

#include <malloc.h>

#include <cstring>
#include <string>

#include "analysis/reader_module.h"
#include "files/standard_input.h"

namespace lemvo {

namespace {

// From about a million points (16 MiB) on, a read is worth trimming after.
constexpr std::size_t kTrimAfterPoints = std::size_t{1} << 20;

}  // namespace

bool ReadPatternFile(const std::string& path, const PatternOptions& options, Pattern& pattern,
                     std::string& error) {
    // "-" is standard input, read whole (files/standard_input.h).
    if (IsStandardInputName(path)) {
        return ReadPatternWithModule(
            path, options, pattern, error, [&path](std::string_view& bytes, std::string& why) {
                const StandardInput& input = ReadStandardInput();
                if (!input.ok) {
                    why = path + ": cannot read standard input: " + std::strerror(input.error);
                    return false;
                }
                bytes = input.bytes;
                return true;
            });
    }
    const bool read = ReadPatternWithModule(path, options, pattern, error);
    // What the read held on its way (a document's text, unpacked pieces) is
    // freed, but the allocator keeps much of it for the process; handed back
    // now, it is not added to what the fit then takes. Only after a large
    // read: a small one leaves little, and trimming after each of a batch's
    // reads makes the system stop every thread of the batch to unmap pages.
    // Not under AddressSanitizer: its allocator stands in for the C
    // library's, whose trim then walks arenas that hold nothing of it and
    // crashes when reads run on several threads (batch --jobs).
#if !defined(__SANITIZE_ADDRESS__)
    if (pattern.x.size() >= kTrimAfterPoints) {
        ::malloc_trim(0);
    }
#endif
    return read;
}

}  // namespace lemvo
