// How a program opens a module of its own: found beside the program (the
// build tree puts the modules beside the tests), and used only when its build
// number and every entry point asked for are the program's.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "analysis/program_module.h"
#include "analysis/reader_module.h"
#include "cli/checksum_module.h"
#include "cli/zip_archive_module.h"

namespace lemvo::test {
namespace {

TEST(ProgramModule, OpensOnlyAModuleOfThisBuild) {
    const std::string checksum = kChecksumModuleName;
    const std::string zip = kZipArchiveModuleName;
    const std::string nowhere =
        "lemvo-no-such-module.so is neither beside the program nor in " +
        std::filesystem::read_symlink("/proc/self/exe").parent_path().string() + "/../" +
        LEMVO_MODULE_DIR;
    const struct {
        std::string name;
        const char* versionEntry;
        int version;
        std::initializer_list<const char*> entries;
        std::string failure;  // "" when the module is opened
    } rows[] = {
        {checksum,
         "LemvoChecksumModuleVersion",
         kChecksumModuleVersion,
         {"LemvoModuleBytesSha256", "LemvoModuleFileSha256"},
         ""},
        {zip,
         "LemvoZipArchiveModuleVersion",
         kZipArchiveModuleVersion,
         {"LemvoModuleZipOpen", "LemvoModuleZipStream", "LemvoModuleZipClose"},
         ""},
        {kPatternModuleName,
         "LemvoModuleVersion",
         kPatternModuleVersion,
         {"LemvoModuleReadPatternFile", "LemvoModuleReadPatternData",
          "LemvoModulePatternFileGlobs"},
         ""},
        // Built with another number, or another module's number function.
        {checksum,
         "LemvoChecksumModuleVersion",
         kChecksumModuleVersion + 1,
         {"LemvoModuleBytesSha256"},
         checksum + " is of another build"},
        {zip,
         "LemvoZipArchiveModuleVersion",
         kZipArchiveModuleVersion - 1,
         {"LemvoModuleZipOpen"},
         zip + " is of another build"},
        {checksum,
         "LemvoZipArchiveModuleVersion",
         kZipArchiveModuleVersion,
         {"LemvoModuleBytesSha256"},
         checksum + " is of another build"},
        // An entry point it lacks, first or last.
        {checksum,
         "LemvoChecksumModuleVersion",
         kChecksumModuleVersion,
         {"LemvoModuleBytesSha256", "LemvoModuleZipOpen"},
         checksum + " is of another build"},
        {zip,
         "LemvoZipArchiveModuleVersion",
         kZipArchiveModuleVersion,
         {"LemvoModuleFileSha256", "LemvoModuleZipOpen"},
         zip + " is of another build"},
        {"lemvo-no-such-module.so", "LemvoModuleVersion", 1, {"LemvoModuleZipOpen"}, nowhere},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name + " " + row.versionEntry + " " + std::to_string(row.version));
        std::string failure;
        const std::vector<void*> entries =
            OpenProgramModule(row.name, row.versionEntry, row.version, row.entries, failure);
        EXPECT_EQ(failure, row.failure);
        EXPECT_EQ(entries.size(), row.failure.empty() ? row.entries.size() : 0u);
        for (void* entry : entries) {
            EXPECT_NE(entry, nullptr);
        }
    }

    // The addresses come in the order asked for: the first is the digest of
    // bytes, as sha256sum prints that of "abc".
    std::string failure;
    const std::vector<void*> entries =
        OpenProgramModule(checksum, "LemvoChecksumModuleVersion", kChecksumModuleVersion,
                          {"LemvoModuleBytesSha256", "LemvoModuleFileSha256"}, failure);
    ASSERT_EQ(entries.size(), 2u) << failure;
    std::string sha256;
    reinterpret_cast<ModuleBytesSha256>(entries[0])("abc", sha256);
    EXPECT_EQ(sha256, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

}  // namespace
}  // namespace lemvo::test
