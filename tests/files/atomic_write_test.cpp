#include "files/atomic_write.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace lemvo {
namespace {

using testing::ReadBytes;
using testing::TempDir;

const std::string kOld = "old contents\r\n";
const std::string kNew = "new contents, longer than the old ones\r\n";

mode_t ModeOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode;
}

TEST(AtomicWrite, CreatesTheFile) {
    TempDir dir;
    mode_t mask = ::umask(022);
    WriteResult result = WriteFileAtomically(dir.File("new.pks"), kNew);
    ::umask(mask);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.error, "");
    EXPECT_EQ(ReadBytes(dir.File("new.pks")), kNew);
    EXPECT_EQ(ModeOf(dir.File("new.pks")) & 07777, 0644u);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"new.pks"});
}

TEST(AtomicWrite, ReplacesTheFileAndKeepsItsPermissions) {
    TempDir dir;
    dir.Write("run1.pks", kOld);
    ASSERT_EQ(::chmod(dir.File("run1.pks").c_str(), 0604), 0);
    WriteResult result = WriteFileAtomically(dir.File("run1.pks"), kNew);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(ReadBytes(dir.File("run1.pks")), kNew);
    EXPECT_EQ(ModeOf(dir.File("run1.pks")) & 07777, 0604u);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"run1.pks"});
}

TEST(AtomicWrite, EmptyContentGivesAnEmptyFile) {
    TempDir dir;
    dir.Write("run1.pks", kOld);
    ASSERT_TRUE(WriteFileAtomically(dir.File("run1.pks"), "").ok);
    EXPECT_EQ(ReadBytes(dir.File("run1.pks")), "");
}

TEST(AtomicWrite, BareNameWritesInTheCurrentDirectory) {
    TempDir dir;
    std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    WriteResult result = WriteFileAtomically("run1.pks", kNew);
    std::filesystem::current_path(previous);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(ReadBytes(dir.File("run1.pks")), kNew);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"run1.pks"});
}

TEST(AtomicWrite, SymbolicLinkKeepsPointingAtTheReplacedFile) {
    TempDir dir;
    std::filesystem::create_directory(dir.path() / "real");
    dir.Write("real/data.pks", kOld);
    std::filesystem::create_symlink("real/data.pks", dir.path() / "link.pks");
    ASSERT_TRUE(WriteFileAtomically(dir.File("link.pks"), kNew).ok);
    EXPECT_TRUE(S_ISLNK(ModeOf(dir.File("link.pks"))));
    EXPECT_EQ(ReadBytes(dir.File("real/data.pks")), kNew);
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"link.pks", "real"}));
    EXPECT_EQ(TempDir::Names(dir.path() / "real"), std::vector<std::string>{"data.pks"});
}

// Every failure leaves the old file as it was and no temporary file behind.
void ExpectOldFileIntact(const TempDir& dir, const WriteResult& result) {
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.error.empty());
    EXPECT_EQ(ReadBytes(dir.File("run1.pks")), kOld);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"run1.pks"});
}

// Makes a directory refuse new files: by its permissions, or, for a writer
// whom permissions do not stop (root), by the file system's immutable flag.
class ReadOnlyDirectory {
  public:
    explicit ReadOnlyDirectory(const TempDir& dir) : path_(dir.path().string()) {
        ::chmod(path_.c_str(), 0555);
        if (Writable()) {
            SetImmutable(true);
            immutable_ = !Writable();
        }
    }
    ~ReadOnlyDirectory() {
        if (immutable_) {
            SetImmutable(false);
        }
        ::chmod(path_.c_str(), 0700);
    }
    bool Writable() const {
        std::string probe = path_ + "/probe";
        int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd < 0) {
            return false;
        }
        ::close(fd);
        ::unlink(probe.c_str());
        return true;
    }

  private:
    void SetImmutable(bool on) {
        int fd = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY);
        if (fd < 0) {
            return;
        }
        int flags = 0;
        if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
        }
        ::close(fd);
    }
    std::string path_;
    bool immutable_ = false;
};

TEST(AtomicWrite, ReadOnlyDirectoryLeavesTheOldFileIntact) {
    TempDir dir;
    dir.Write("run1.pks", kOld);
    ReadOnlyDirectory readOnly(dir);
    if (readOnly.Writable()) {
        GTEST_SKIP() << "cannot make a directory refuse new files here";
    }
    WriteResult result = WriteFileAtomically(dir.File("run1.pks"), kNew);
    ExpectOldFileIntact(dir, result);
}

// The disk refuses the bytes part-way: a file size limit makes the kernel fail
// the write, as a full disk would, whoever the writer is.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &previous_);
        struct rlimit limit = previous_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousHandler_);
    }

  private:
    struct rlimit previous_ {};
    void (*previousHandler_)(int);
};

TEST(AtomicWrite, FailedDiskWriteLeavesTheOldFileIntact) {
    TempDir dir;
    dir.Write("run1.pks", kOld);
    WriteResult result;
    {
        FileSizeLimit limit(8);
        result = WriteFileAtomically(dir.File("run1.pks"), kNew);
    }
    ExpectOldFileIntact(dir, result);
    EXPECT_EQ(result.error, "cannot write " + dir.File("run1.pks") + ": File too large");
}

TEST(AtomicWrite, MissingDirectoryFails) {
    TempDir dir;
    dir.Write("run1.pks", kOld);
    WriteResult result = WriteFileAtomically(dir.File("missing/run1.pks"), kNew);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error,
              "cannot create a file in " + dir.File("missing") + ": No such file or directory");
    ExpectOldFileIntact(dir, result);
}

TEST(AtomicWrite, DirectoryTargetIsRefused) {
    TempDir dir;
    dir.Write("run1.pks", kOld);
    std::filesystem::create_directory(dir.path() / "sub.pks");
    WriteResult result = WriteFileAtomically(dir.File("sub.pks"), kNew);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, dir.File("sub.pks") + " is not a regular file");
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "sub.pks"));
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"run1.pks", "sub.pks"}));
}

TEST(AtomicWrite, DeviceTargetIsRefused) {
    if (!std::filesystem::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full";
    }
    WriteResult result = WriteFileAtomically("/dev/full", kNew);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, "/dev/full is not a regular file");
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
}

TEST(AtomicWrite, DanglingLinkFails) {
    TempDir dir;
    std::filesystem::create_symlink("nowhere/data.pks", dir.path() / "link.pks");
    WriteResult result = WriteFileAtomically(dir.File("link.pks"), kNew);
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.error.empty());
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"link.pks"});
}

TEST(AtomicWrite, EmptyNameFails) {
    WriteResult result = WriteFileAtomically("", kNew);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, "no file name given");
}

}  // namespace
}  // namespace lemvo
