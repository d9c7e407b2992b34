#pragma once

// Runs part of a test as an ordinary user. Permissions do not bind the
// superuser, so a test run as root (as CI runs) forks and drops to the helper
// account that scripts/install-deps.sh makes; a test run by an ordinary user
// forks and stays that user. Only when root has no such account to drop to
// does a test have to skip.

#include <grp.h>
#include <pwd.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace lemvo::testing {

inline constexpr const char* kTestUserName = "lemvo-test";

struct OrdinaryUser {
    uid_t uid = 0;
    gid_t gid = 0;
};

// The user the permission tests run as, or nothing when running as root
// without the helper account.
inline std::optional<OrdinaryUser> FindOrdinaryUser() {
    if (::geteuid() != 0) {
        return OrdinaryUser{::geteuid(), ::getegid()};
    }
    const struct passwd* entry = ::getpwnam(kTestUserName);
    if (entry == nullptr || entry->pw_uid == 0) {
        return std::nullopt;
    }
    return OrdinaryUser{entry->pw_uid, entry->pw_gid};
}

inline std::string NoOrdinaryUserMessage() {
    return std::string("running as root without the account '") + kTestUserName +
           "' to drop to (scripts/install-deps.sh makes it)";
}

// Hands `path` to `user`, so that a test directory root made is the user's own.
inline void GiveTo(const std::filesystem::path& path, const OrdinaryUser& user) {
    ASSERT_EQ(::chown(path.c_str(), user.uid, user.gid), 0) << path;
}

// Hands `path` and everything in it to `user`.
inline void GiveTreeTo(const std::filesystem::path& path, const OrdinaryUser& user) {
    GiveTo(path, user);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path)) {
        ASSERT_EQ(::lchown(entry.path().c_str(), user.uid, user.gid), 0) << entry.path();
    }
}

// Makes this process meet the permission checks as `user` until the scope
// ends, for a test whose work cannot move to a child process (a window test).
// As root only the effective ids change; the real and saved ones stay root, so
// the scope can end by coming back. As an ordinary user nothing changes.
class ActingAs {
  public:
    explicit ActingAs(const OrdinaryUser& user) {
        if (::geteuid() != 0) {
            return;
        }
        const int count = ::getgroups(0, nullptr);
        groups_.resize(static_cast<std::size_t>(count > 0 ? count : 0));
        if (count > 0) {
            ::getgroups(count, groups_.data());
        }
        switched_ =
            ::setgroups(0, nullptr) == 0 && ::setegid(user.gid) == 0 && ::seteuid(user.uid) == 0;
        EXPECT_TRUE(switched_) << "cannot act as the ordinary user";
    }
    ActingAs(const ActingAs&) = delete;
    ActingAs& operator=(const ActingAs&) = delete;
    ~ActingAs() {
        if (::geteuid() != 0 && ::seteuid(0) == 0) {
            ::setegid(0);
            ::setgroups(groups_.size(), groups_.data());
        }
    }

  private:
    std::vector<gid_t> groups_;
    bool switched_ = false;
};

// Runs `body` in a child process as `user` and returns the text it returned;
// the child's failure to drop privileges or to finish is a test failure.
// `body` reports what it saw as text for the parent to check: assertions in
// the child would not reach the test.
inline std::string RunAs(const OrdinaryUser& user, const std::function<std::string()>& body) {
    int channel[2];
    if (::pipe(channel) != 0) {
        ADD_FAILURE() << "no pipe";
        return {};
    }
    const pid_t child = ::fork();
    if (child < 0) {
        ADD_FAILURE() << "cannot fork";
        return {};
    }
    if (child == 0) {
        ::close(channel[0]);
        if (::geteuid() == 0) {
            if (::setgroups(0, nullptr) != 0 || ::setgid(user.gid) != 0 ||
                ::setuid(user.uid) != 0) {
                ::_exit(3);
            }
        }
        if (::geteuid() == 0) {
            ::_exit(4);
        }
        std::string report;
        try {
            report = body();
        } catch (...) {
            ::_exit(5);
        }
        const char* data = report.data();
        std::size_t left = report.size();
        while (left > 0) {
            const ssize_t written = ::write(channel[1], data, left);
            if (written <= 0) {
                ::_exit(6);
            }
            data += written;
            left -= static_cast<std::size_t>(written);
        }
        ::_exit(0);
    }
    ::close(channel[1]);
    std::string report;
    char buffer[4096];
    for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) != 0;) {
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        report.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the part run as an ordinary user did not finish (status " << status << ")";
    return report;
}

}  // namespace lemvo::testing
