// The help's anode table and the texts it quotes are the program's own.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "model/anode.h"
#include "statistics/instrument_profile.h"

namespace lemvo {
namespace {

// Reads the help page as raw bytes, found relative to the data directory. A file that can't be
// opened gives an empty string rather than an error, so a test should check for that first.
std::string Help() {
    std::ifstream in(std::string(LEMVO_DATA_DIR) + "/../docs/help.md", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string Fixed6(double v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.6f", v);
    return buffer;
}

TEST(HelpNumbers, AnodeTableHoldsTheProgramsValues) {
    const std::string help = Help();
    ASSERT_FALSE(help.empty());
    for (const Anode& a : kAnodes) {
        // The row must match byte for byte, single spaces included, so realigning the table in the
        // help fails here. The 0.5 column is a literal, not a field of the anode.
        const std::string row = "| " + std::string(a.name) + " | " + Fixed6(a.kalpha1) + " | " +
                                Fixed6(a.kalpha2) + " | 0.5 | " + Fixed6(a.mean) + " |";
        EXPECT_NE(help.find(row), std::string::npos) << row;
    }
}

TEST(HelpNumbers, QuotedStatusTextsAreTheProgramsOwn) {
    const std::string help = Help();
    for (auto status :
         {CorrectedBreadth::Status::kPartUsedUp, CorrectedBreadth::Status::kNotPositive}) {
        // The quotation marks belong to the search, so the help must quote the whole text.
        const std::string quoted = std::string("\"") + CorrectionStatusText(status) + "\"";
        EXPECT_NE(help.find(quoted), std::string::npos) << quoted;
    }
    EXPECT_NE(help.find("\"no test possible\""), std::string::npos);
}

}  // namespace
}  // namespace lemvo
