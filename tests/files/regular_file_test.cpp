// Only a regular file is opened for reading; anything else is refused at
// once, with the reason a caller shows.

#include "files/regular_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "tests/files/temp_dir.h"

namespace lemvo::testing {
namespace {

// Everything the file gives, read in pieces of `piece` bytes.
std::string ReadAll(RegularFile& file, std::size_t piece) {
    std::string bytes;
    std::string buffer(piece, '\0');
    for (long n; (n = file.Read(buffer.data(), buffer.size())) > 0;) {
        bytes.append(buffer, 0, static_cast<std::size_t>(n));
    }
    return bytes;
}

TEST(RegularFile, OpensOnlyARegularFile) {
    const TempDir dir;
    const std::string text(70000, 'x');
    dir.Write("pattern.xy", text);
    dir.Write("empty.xy", "");
    std::filesystem::create_directory(dir.File("folder"));
    ASSERT_EQ(::mkfifo(dir.File("fifo.xy").c_str(), 0600), 0);
    std::filesystem::create_symlink(dir.File("pattern.xy"), dir.File("link.xy"));
    std::filesystem::create_symlink(dir.File("fifo.xy"), dir.File("fifo-link.xy"));
    std::filesystem::create_symlink(dir.File("gone.xy"), dir.File("dangling.xy"));
    const struct {
        std::string path;
        std::string error;  // "" when it is opened
        std::string bytes;
    } rows[] = {
        {dir.File("pattern.xy"), "", text},
        {dir.File("empty.xy"), "", ""},
        {dir.File("link.xy"), "", text},
        {dir.File("none.xy"), std::strerror(ENOENT), ""},
        {dir.File("dangling.xy"), std::strerror(ENOENT), ""},
        {dir.File("pattern.xy/x"), std::strerror(ENOTDIR), ""},
        {dir.File("folder"), "it is not a regular file", ""},
        // Neither waited for nor read without end (the test's time limit
        // fails it otherwise).
        {dir.File("fifo.xy"), "it is not a regular file", ""},
        {dir.File("fifo-link.xy"), "it is not a regular file", ""},
        {"/dev/zero", "it is not a regular file", ""},
        {"/dev/null", "it is not a regular file", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        RegularFile file(row.path);
        EXPECT_EQ(file.opened(), row.error.empty());
        EXPECT_EQ(file.error(), row.error);
        if (!file.opened()) {
            char byte = 0;
            EXPECT_EQ(file.Read(&byte, 1), -1);
            continue;
        }
        EXPECT_EQ(file.size(), row.bytes.size());
        EXPECT_EQ(ReadAll(file, 4096), row.bytes);
        EXPECT_EQ(file.Read(nullptr, 0), 0);  // and stays at its end
    }
}

}  // namespace
}  // namespace lemvo::testing
