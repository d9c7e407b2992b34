// What the set-up scripts install: running the program installs what building
// and running need and nothing of the test and packaging tools, and makes no
// account or locale.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>

#include "tests/cli/cli_fixture.h"

namespace lemvo::test {
namespace {

const std::string kScripts = std::string(LEMVO_DATA_DIR) + "/../scripts/";

// The packages `install-deps.sh --list SETS` names, and its exit status.
std::set<std::string> ListedPackages(const std::string& sets, int& status) {
    std::set<std::string> packages;
    std::FILE* pipe = ::popen(("'" + kScripts + "install-deps.sh' --list " + sets).c_str(), "r");
    if (pipe == nullptr)
        return packages;
    std::string text;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        text.append(buffer, n);
    const int raw = ::pclose(pipe);
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        packages.insert(line);
    return packages;
}

TEST(SetUpScripts, RunningInstallsOnlyWhatBuildingAndRunningNeed) {
    int status = -1;
    const std::set<std::string> run = ListedPackages("run", status);
    ASSERT_EQ(status, 0);
    for (const char* needed : {"cmake", "g++", "qt6-base-dev", "libxy-dev", "fonts-dejavu-core"})
        EXPECT_EQ(run.count(needed), 1u) << needed;
    const std::set<std::string> test = ListedPackages("test", status);
    ASSERT_EQ(status, 0);
    for (const char* tool : {"clang", "llvm-14", "googletest", "libgtest-dev", "libbenchmark-dev",
                             "poppler-utils", "help2man", "locales", "clang-format"}) {
        EXPECT_EQ(run.count(tool), 0u) << tool << " is a test tool";
        EXPECT_EQ(test.count(tool), 1u) << tool;
    }
    for (const char* tool : {"dpkg-dev", "lintian"})
        EXPECT_EQ(run.count(tool), 0u) << tool << " is a packaging tool";
    EXPECT_EQ(ListedPackages("check", status), std::set<std::string>{"lintian"});
    ListedPackages("bogus", status);
    EXPECT_EQ(status, 2);

    // run.sh asks for the run set alone, so the test account and the locale,
    // which only the test set makes, are never made to run the program.
    const std::string script = ReadBytes(kScripts + "run.sh");
    EXPECT_NE(script.find("\"$root/scripts/install-deps.sh\" run\n"), std::string::npos);
    EXPECT_EQ(script.find("useradd"), std::string::npos);
    EXPECT_EQ(script.find("locale-gen"), std::string::npos);
}

}  // namespace
}  // namespace lemvo::test
