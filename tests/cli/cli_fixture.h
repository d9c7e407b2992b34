/*
 * Commands run inside the test process, so the working directory set for a test is the one they
 * see, and it holds for the whole process: two such tests cannot share a process at the same time.
 */
#pragma once

// Runs lemvo-cli's command functions in a temporary working directory that holds
// copies of the sample files, with captured output streams.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "cli/lemvo_cli.h"
#include "tests/files/temp_dir.h"

namespace lemvo::test {

struct CliRun {
    int status = -1;
    std::string out;
    std::string err;
};

inline CliRun RunCli(std::vector<std::string> words) {
    std::ostringstream out;
    std::ostringstream err;
    CliRun run;
    run.status = RunLemvoCli(words, out, err);
    run.out = out.str();
    run.err = err.str();
    return run;
}

// A file that cannot be opened reads as an empty string, just like an empty file.
inline std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

class CliTest : public ::testing::Test {
  protected:
    // The old directory is saved first, so TearDown can restore it even if a copy throws. A
    // derived SetUp must call this one before using relative names.
    void SetUp() override {
        previous_ = std::filesystem::current_path();
        for (const char* name : {"standard.pks", "minerals.dat"}) {
            std::filesystem::copy_file(std::filesystem::path(LEMVO_DATA_DIR) / name,
                                       dir_.path() / name);
        }
        std::filesystem::current_path(dir_.path());
    }

    void TearDown() override { std::filesystem::current_path(previous_); }

    const std::filesystem::path& dir() const { return dir_.path(); }

  private:
    testing::TempDir dir_;
    std::filesystem::path previous_;
};

}  // namespace lemvo::test
