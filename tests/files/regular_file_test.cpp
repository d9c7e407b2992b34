// Only a regular file is opened for reading; anything else is refused at
// once, with the kind of failure a caller tells apart and the reason it shows.

#include "files/regular_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "tests/files/ordinary_user.h"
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
    using Failure = RegularFile::Failure;
    const struct {
        std::string path;
        Failure failure;
        int errorNumber;
        std::string error;  // "" when it is opened
        std::string bytes;
    } rows[] = {
        {dir.File("pattern.xy"), Failure::kNone, 0, "", text},
        {dir.File("empty.xy"), Failure::kNone, 0, "", ""},
        {dir.File("link.xy"), Failure::kNone, 0, "", text},
        {dir.File("none.xy"), Failure::kMissing, ENOENT, std::strerror(ENOENT), ""},
        {dir.File("dangling.xy"), Failure::kMissing, ENOENT, std::strerror(ENOENT), ""},
        {dir.File("pattern.xy/x"), Failure::kMissing, ENOTDIR, std::strerror(ENOTDIR), ""},
        {dir.File("folder"), Failure::kDirectory, 0, "it is not a regular file", ""},
        // Neither waited for nor read without end (the test's time limit
        // fails it otherwise).
        {dir.File("fifo.xy"), Failure::kNotRegular, 0, "it is not a regular file", ""},
        {dir.File("fifo-link.xy"), Failure::kNotRegular, 0, "it is not a regular file", ""},
        {"/dev/zero", Failure::kNotRegular, 0, "it is not a regular file", ""},
        {"/dev/null", Failure::kNotRegular, 0, "it is not a regular file", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        RegularFile file(row.path);
        EXPECT_EQ(file.opened(), row.error.empty());
        EXPECT_EQ(file.failure(), row.failure);
        EXPECT_EQ(file.errorNumber(), row.errorNumber);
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

// A file the user may not read, and one in a folder the user may not look
// into, are refused for their permission, not reported missing.
TEST(RegularFile, RefusesWhatTheUserMayNotRead) {
    const std::optional<OrdinaryUser> user = FindOrdinaryUser();
    if (!user) {
        GTEST_SKIP() << NoOrdinaryUserMessage();
    }
    const TempDir dir;
    dir.Write("secret.xy", "1 2\n");
    ASSERT_EQ(::chmod(dir.File("secret.xy").c_str(), 0), 0);
    std::filesystem::create_directory(dir.File("closed"));
    dir.Write("closed/inside.xy", "1 2\n");
    ASSERT_EQ(::chmod(dir.File("closed").c_str(), 0), 0);
    GiveTreeTo(dir.path(), *user);
    const std::string seen = RunAs(*user, [&] {
        std::string report;
        for (const std::string name : {"secret.xy", "closed/inside.xy"}) {
            const RegularFile file(dir.File(name));
            report += name + ": " + std::to_string(file.opened()) + " " +
                      std::to_string(file.failure() == RegularFile::Failure::kPermission) + " " +
                      file.error() + "\n";
        }
        return report;
    });
    const std::string denied = std::strerror(EACCES);
    EXPECT_EQ(seen, "secret.xy: 0 1 " + denied + "\nclosed/inside.xy: 0 1 " + denied + "\n");
    ::chmod(dir.File("closed").c_str(), 0700);
}

}  // namespace
}  // namespace lemvo::testing
