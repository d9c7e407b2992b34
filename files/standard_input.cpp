/*
 * Drains standard input with read(2) into one string on the first call and keeps that outcome,
 * failure included, for the rest of the process.
 */
#include "files/standard_input.h"

#include <unistd.h>

#include <cerrno>

namespace lemvo {

namespace {

StandardInput ReadAll() {
    StandardInput input;
    char buffer[65536];
    while (true) {
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        // A signal interrupted the read before any data came; nothing is lost by retrying.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            input.error = errno;
            input.bytes.clear();
            return input;
        }
        if (n == 0) {
            break;
        }
        // Tested before appending: exactly the limit passes, one byte more discards everything.
        if (input.bytes.size() + static_cast<std::size_t>(n) > kMaxStandardInputBytes) {
            input.error = EFBIG;
            input.bytes.clear();
            return input;
        }
        input.bytes.append(buffer, static_cast<std::size_t>(n));
    }
    input.ok = true;
    return input;
}

}  // namespace

const StandardInput& ReadStandardInput() {
    static const StandardInput input = ReadAll();
    return input;
}

}  // namespace lemvo
