/*
 * Runs WriteFileAtomically against real files in temporary directories and checks the result, the
 * bytes, the permissions and the directory's entries afterwards. The entries matter as much as the
 * bytes, because a temporary file left behind shows up there. Helper classes bring about failures
 * by changing process or directory state and undo that in their destructors, so their scope and
 * order of declaration count. Cases about ownership and permissions run the save under an ordinary
 * user's identity or need root, and skip themselves where that cannot be had. The last tests use
 * child processes to imitate saves that were killed.
 */
#include "files/atomic_write.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "ordinary_user.h"
#include "temp_dir.h"

namespace lemvo {
namespace {

using testing::ReadBytes;
using testing::TempDir;

// The two contents differ in length, 14 and 40 bytes, so a partial overwrite matches neither.
// Their \r\n endings would show up any newline translation.
const std::string kOld = "old contents\r\n";
const std::string kNew = "new contents, longer than the old ones\r\n";

// Uses lstat, so a symbolic link reports its own type and not that of its target; the link test
// depends on this. If the call fails, the expectation is recorded and the zeroed mode 0 is
// returned.
mode_t ModeOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode;
}

TEST(AtomicWrite, CreatesTheFile) {
    TempDir dir;
    // The umask is fixed so that the mode of a new file is known: 0666 without 022 is 0644. It is
    // put back before the first ASSERT, which could leave the test early and pass the changed mask
    // on to later tests.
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
    // 0604 is not what a new file would get under a common umask, so finding it afterwards shows
    // that it was taken from the old file.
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
    // The current directory belongs to the whole process, so it is restored before an ASSERT can
    // end the test.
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
    // The link's target is relative and resolves from the directory that holds the link. The save
    // has to replace real/data.pks; renaming onto link.pks would turn the link into a regular file
    // and leave the old data in place.
    std::filesystem::create_symlink("real/data.pks", dir.path() / "link.pks");
    ASSERT_TRUE(WriteFileAtomically(dir.File("link.pks"), kNew).ok);
    EXPECT_TRUE(S_ISLNK(ModeOf(dir.File("link.pks"))));
    EXPECT_EQ(ReadBytes(dir.File("real/data.pks")), kNew);
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"link.pks", "real"}));
    // The temporary file may be made beside the real file, so that directory is checked for
    // leftovers as well.
    EXPECT_EQ(TempDir::Names(dir.path() / "real"), std::vector<std::string>{"data.pks"});
}

// Every failure leaves the old file as it was and no temporary file behind.
void ExpectOldFileIntact(const TempDir& dir, const WriteResult& result) {
    // Callers must have put kOld in run1.pks and nothing else in the directory, since the entries
    // are compared as a whole.
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.error.empty());
    EXPECT_EQ(ReadBytes(dir.File("run1.pks")), kOld);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"run1.pks"});
}

// Makes a directory refuse new files: by its permissions, or, for a writer
// whom permissions do not stop (root), by the file system's immutable flag.
class ReadOnlyDirectory {
  public:
    // Declare it after the TempDir, so that it is destroyed first and the directory accepts
    // changes again before the TempDir goes away. The immutable flag is tried only when the mode
    // 0555 did not stop the probe.
    explicit ReadOnlyDirectory(const TempDir& dir) : path_(dir.path().string()) {
        ::chmod(path_.c_str(), 0555);
        if (Writable()) {
            SetImmutable(true);
            // Remembers whether the flag took effect, not merely that it was asked for. On a file
            // system without such a flag this stays false and Writable() remains true, which the
            // test takes as its reason to skip.
            immutable_ = !Writable();
        }
    }
    ~ReadOnlyDirectory() {
        // The flag has to go first, because an immutable directory also refuses a change of its
        // mode.
        if (immutable_) {
            SetImmutable(false);
        }
        ::chmod(path_.c_str(), 0700);
    }
    // Finds out by creating a file and removing it again, since the mode bits say nothing about
    // what root may do.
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
    // Errors are not reported here; the constructor probes again to see whether the change worked.
    void SetImmutable(bool on) {
        int fd = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY);
        if (fd < 0) {
            return;
        }
        int flags = 0;
        if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            // Changes just the one bit of the flags read before, so other attributes of the
            // directory are kept.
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
    // Made after run1.pks is written, since the directory takes no new files from here on.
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
        // By default SIGXFSZ ends the process when a write passes the limit. With the signal
        // ignored, the write fails with EFBIG and the writer can report it.
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &previous_);
        struct rlimit limit = previous_;
        // Lowers the soft limit and leaves the hard one alone, so that the destructor can raise it
        // again without privileges.
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The limit is lifted before the signal handler returns, so the process is never under the
    // limit with the signal able to kill it.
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
    // Declared outside the block so that the limit is gone before the checks run; it applies to
    // the whole process, including what the test program itself may write to a file.
    WriteResult result;
    {
        // Only 8 of the 40 bytes of kNew fit, so the write breaks off part-way. The message
        // expected below is the system's text for EFBIG.
        FileSizeLimit limit(8);
        result = WriteFileAtomically(dir.File("run1.pks"), kNew);
    }
    ExpectOldFileIntact(dir, result);
    EXPECT_EQ(result.error, "File too large");
}

TEST(AtomicWrite, MissingDirectoryFails) {
    TempDir dir;
    dir.Write("run1.pks", kOld);
    WriteResult result = WriteFileAtomically(dir.File("missing/run1.pks"), kNew);
    EXPECT_FALSE(result.ok);
    // The message names the directory and not the file, because the step that fails is creating
    // the temporary file in it.
    EXPECT_EQ(result.error,
              "cannot create a file in '" + dir.File("missing") + "': No such file or directory");
    // Here the old file is a neighbour of the missing directory: the failed save must neither
    // touch it nor create the directory.
    ExpectOldFileIntact(dir, result);
}

TEST(AtomicWrite, DirectoryTargetIsRefused) {
    TempDir dir;
    dir.Write("run1.pks", kOld);
    std::filesystem::create_directory(dir.path() / "sub.pks");
    // The refusal has the writer's own wording, not a system error from a rename onto a directory.
    WriteResult result = WriteFileAtomically(dir.File("sub.pks"), kNew);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, "it is not a regular file");
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "sub.pks"));
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"run1.pks", "sub.pks"}));
}

TEST(AtomicWrite, DeviceTargetIsRefused) {
    if (!std::filesystem::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full";
    }
    // Opening /dev/full works and writing to it fails for lack of space, so this message shows
    // that the target's type was checked before any bytes went to it. For root, a rename would
    // otherwise put a regular file in place of the device.
    WriteResult result = WriteFileAtomically("/dev/full", kNew);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, "it is not a regular file");
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
}

TEST(AtomicWrite, DanglingLinkFails) {
    TempDir dir;
    // Neither the target nor its directory exists. The link must survive and must not be replaced
    // by a regular file.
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

// What a save as an ordinary user left: its result and the directory.
std::string DescribeSave(const TempDir& dir, const std::string& name) {
    // The result is one string, such as "written |  | new | run1.pks ", so that it can be handed
    // back from the callback run as another user and compared in one step.
    const WriteResult result = WriteFileAtomically(dir.File(name), kNew);
    std::string error = result.error;
    // The directory's name differs from run to run, so it is replaced by DIR to give a fixed
    // expected text.
    if (const std::size_t at = error.find(dir.path().string()); at != std::string::npos) {
        error.replace(at, dir.path().string().size(), "DIR");
    }
    std::string entries;
    for (const std::string& entry : dir.Entries()) {
        // Each name is followed by a blank, which is why the expected rows have two blanks after
        // run1.pks.
        entries += entry + " ";
    }
    // Read with the rights of the user who saves. A file of mode 0000 cannot be read, matches
    // neither content and so is described as "other".
    const std::string bytes = ReadBytes(dir.File(name));
    return std::string(result.ok ? "written" : "refused") + " | " + error + " | " +
           (bytes == kOld   ? "old"
            : bytes == kNew ? "new"
                            : "other") +
           " | " + entries;
}

struct PermissionRow {
    const char* what;
    mode_t fileMode;
    mode_t dirMode;
    // The test appends the file's mode afterwards, in decimal.
    std::string expected;  // DescribeSave
};

class PermissionTest : public ::testing::TestWithParam<PermissionRow> {};

// A save refuses what the shell would refuse, with the system's reason, and
// the old file stays byte for byte. Run as an ordinary user: permissions do
// not bind root.
TEST_P(PermissionTest, SaveRespectsThePermissions) {
    const std::optional<testing::OrdinaryUser> user = testing::FindOrdinaryUser();
    if (!user) {
        GTEST_SKIP() << testing::NoOrdinaryUserMessage();
    }
    const PermissionRow row = GetParam();
    const std::string seen = testing::RunAs(*user, [&row] {
        // Made inside the callback, so that the directory and the file belong to the ordinary user
        // whose permissions are tested.
        TempDir dir;
        dir.Write("run1.pks", kOld);
        ::chmod(dir.File("run1.pks").c_str(), row.fileMode);
        ::chmod(dir.path().c_str(), row.dirMode);
        // The save is described while the row's modes still hold. After that the directory gets
        // 0700 back so that it can be cleaned up.
        std::string description = DescribeSave(dir, "run1.pks");
        ::chmod(dir.path().c_str(), 0700);
        description += " | " + std::to_string(ModeOf(dir.File("run1.pks")) & 07777);
        return description;
    });
    EXPECT_EQ(seen, row.expected);
}

// The last number is the file's mode in decimal: 0640 is 416, 0444 is 292 and 0644 is 420. The
// read-only file lies in a writable directory, where a rename alone would succeed, so its refusal
// has to come from a check of the file itself. The rows are named by index because test names
// cannot hold blanks.
INSTANTIATE_TEST_SUITE_P(
    Rows, PermissionTest,
    ::testing::Values(
        PermissionRow{"writable", 0640, 0700, "written |  | new | run1.pks  | 416"},
        PermissionRow{"read-only file", 0444, 0700,
                      "refused | Permission denied | old | run1.pks  | 292"},
        PermissionRow{"no access at all", 0000, 0700,
                      "refused | Permission denied | other | run1.pks  | 0"},
        PermissionRow{
            "read-only directory", 0644, 0500,
            "refused | cannot create a file in 'DIR': Permission denied | old | run1.pks  "
            "| 420"}),
    [](const auto& info) { return "Row" + std::to_string(info.index); });

// A file of another user that this user may not write is not replaced, even in
// a directory this user may write: the rename would hand it to this user.
TEST(AtomicWrite, AnotherUsersFileIsNotReplaced) {
    const std::optional<testing::OrdinaryUser> user = testing::FindOrdinaryUser();
    if (!user || ::geteuid() != 0) {
        GTEST_SKIP() << "needs root to make a file of another user than the writer";
    }
    TempDir dir;
    dir.Write("run1.pks", kOld);
    ASSERT_EQ(::chmod(dir.File("run1.pks").c_str(), 0644), 0);
    // Only the directory changes hands; the file stays root's, with mode 0644, so the user can
    // read it but not write it.
    testing::GiveTo(dir.path(), *user);
    const std::string seen = testing::RunAs(*user, [&dir] {
        const WriteResult result = WriteFileAtomically(dir.File("run1.pks"), kNew);
        return std::string(result.ok ? "written" : "refused") + " | " + result.error;
    });
    EXPECT_EQ(seen, "refused | Permission denied");
    EXPECT_EQ(ReadBytes(dir.File("run1.pks")), kOld);
    struct stat info {};
    ASSERT_EQ(::stat(dir.File("run1.pks").c_str(), &info), 0);
    // A file put in place by a rename would belong to the user who saved it, so the owner is
    // checked besides the bytes.
    EXPECT_EQ(info.st_uid, 0u);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"run1.pks"});
}

struct LinkRow {
    const char* what;
    mode_t dirMode;
    bool dirOfTheUser;   // the link's directory belongs to the ordinary user
    bool linkOfTheUser;  // the link belongs to the ordinary user (else to root)
    // True where the save has to go through the link and replace victim.pks.
    bool followed;
};

class ProtectedLinkTest : public ::testing::TestWithParam<LinkRow> {};

// Root saving into a sticky, world-writable directory follows a link there
// only where the kernel would: the link is root's or the directory owner's.
// Otherwise another user could point the save at any file.
TEST_P(ProtectedLinkTest, FollowsALinkOnlyWhereOpenWould) {
    const std::optional<testing::OrdinaryUser> user = testing::FindOrdinaryUser();
    if (!user || ::geteuid() != 0) {
        GTEST_SKIP() << "needs root to make links of two users";
    }
    const LinkRow& row = GetParam();
    TempDir dir;
    dir.Write("victim.pks", kOld);
    const std::filesystem::path shared = dir.path() / "shared";
    std::filesystem::create_directory(shared);
    // Set with chmod because create_directory is subject to the umask and sets no sticky bit.
    ASSERT_EQ(::chmod(shared.c_str(), row.dirMode), 0);
    if (row.dirOfTheUser) {
        testing::GiveTo(shared, *user);
    }
    const std::filesystem::path link = shared / "run1.pks";
    // The target lies outside the shared directory, so a change there can only come from following
    // the link. Root creates the link and owns it until the row says otherwise.
    std::filesystem::create_symlink(dir.path() / "victim.pks", link);
    if (row.linkOfTheUser) {
        // lchown changes the link itself; chown would follow it and give victim.pks away.
        ASSERT_EQ(::lchown(link.c_str(), user->uid, user->gid), 0);
    }

    const WriteResult result = WriteFileAtomically(link.string(), kNew);
    EXPECT_EQ(result.ok, row.followed) << result.error;
    EXPECT_EQ(ReadBytes(dir.File("victim.pks")), row.followed ? kNew : kOld);
    // Followed or refused, the link itself must remain a link.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    if (!row.followed) {
        EXPECT_EQ(result.error,
                  "it is a link of another user in a sticky, world-writable directory, which is "
                  "not followed");
    }
    EXPECT_EQ(TempDir::Names(shared), std::vector<std::string>{"run1.pks"});
}

// A link is refused when three things meet: the directory is sticky, it is world-writable, and the
// link belongs to neither the saver nor the directory's owner. The first row has all three and
// each later row lacks one. For example, 01775 has the sticky bit but no write permission for
// others, so the link is followed.
INSTANTIATE_TEST_SUITE_P(
    Rows, ProtectedLinkTest,
    ::testing::Values(LinkRow{"another user's link in /tmp's kind of directory", 01777, false, true,
                              false},
                      LinkRow{"own link there", 01777, false, false, true},
                      LinkRow{"the directory owner's link", 01777, true, true, true},
                      LinkRow{"not sticky", 0777, false, true, true},
                      LinkRow{"sticky, not world-writable", 01775, false, true, true}),
    [](const auto& info) { return "Row" + std::to_string(info.index); });

// A process id that has just ended.
pid_t EndedProcessId() {
    // The child leaves by _exit, so it runs none of the test program's exit handlers and flushes
    // no copied buffers. The parent waits for it, because an ended child that has not been waited
    // for still holds its process id.
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(0);
    }
    ::waitpid(child, nullptr, 0);
    return child;
}

// A save removes the temporary files that killed saves of this user left in
// its directory, and nothing else.
TEST(AtomicWrite, NextSaveRemovesStaleTemporaryFiles) {
    TempDir dir;
    dir.Write("run1.pks", kOld);
    const std::string dead = std::to_string(EndedProcessId());
    const std::string alive = std::to_string(::getpid());
    // The names consist of a dot, the target's name, a dot, the process id, a dash, a number and
    // ".tmp". The second one belongs to a different target: the clean-up covers the directory, not
    // just the file being saved.
    const std::vector<std::string> stale = {
        ".run1.pks." + dead + "-0.tmp",
        ".other.pks." + dead + "-17.tmp",
    };
    const std::vector<std::string> kept = {
        ".run1.pks." + alive + "-99.tmp",  // a save still running
        ".run1.pks." + dead + ".tmp",      // not a name the writer makes
        ".." + dead + "-0.tmp",           "notes." + dead + "-0.tmp", "run1." + dead + "-0.pks",
    };
    for (const std::string& name : stale) {
        dir.Write(name, kNew);
    }
    for (const std::string& name : kept) {
        dir.Write(name, kNew);
    }
    // The name fits the pattern and the process has ended, but it is a directory and therefore has
    // to stay.
    std::filesystem::create_directory(dir.path() / (".dir.pks." + dead + "-1.tmp"));

    ASSERT_TRUE(WriteFileAtomically(dir.File("run1.pks"), kNew).ok);
    std::vector<std::string> expected = kept;
    expected.push_back(".dir.pks." + dead + "-1.tmp");
    expected.push_back("run1.pks");
    // The comparison depends on order, so the names put together above are sorted first.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(dir.Entries(), expected);
}

// Saves killed at random points: the target is always the old or the new
// content, whole, and one more save leaves no temporary file.
TEST(AtomicWrite, KilledSavesLeaveAWholeFileAndNoLitter) {
    TempDir dir;
    // The contents are large, to give a kill a good chance of landing in the middle of a write.
    // They differ in letter and length, so a mixture or a cut-off file equals neither.
    const std::string first(300000, 'a');
    const std::string second = std::string(200000, 'b') + "\r\n";
    dir.Write("run1.pks", first);
    // The fixed seed repeats the same delays of 0 to 3000 microseconds in each run, though where a
    // kill lands still depends on scheduling.
    std::mt19937 random(20261224);
    std::uniform_int_distribution<int> delay(0, 3000);
    for (int round = 0; round < 40; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The loop has no end, so the child never returns into the test framework; only
            // SIGKILL stops it. It starts with the second content, so the very first save already
            // changes the file.
            for (unsigned k = 0;; ++k) {
                WriteFileAtomically(dir.File("run1.pks"), k % 2 == 0 ? second : first);
            }
        }
        ::usleep(static_cast<useconds_t>(delay(random)));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        // The child has been waited for by now, so nothing is writing while the file is read.
        const std::string bytes = ReadBytes(dir.File("run1.pks"));
        ASSERT_TRUE(bytes == first || bytes == second) << "torn at round " << round;
    }
    // Killed rounds may have left temporary files. Their processes have ended, so this one save
    // has to clear them all.
    ASSERT_TRUE(WriteFileAtomically(dir.File("run1.pks"), kNew).ok);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"run1.pks"});
}

}  // namespace
}  // namespace lemvo
