/*
 * Checks the reader of reference-line tables, text with a mineral, a d-spacing and an optional
 * strength on each line, in three stages: parsing a string, reading the shipped file, and choosing
 * between folders. Each stage fills a ReferenceLineTable, and Listed flattens its lines into one
 * string so that order, values and absent strengths are compared at once. Problems are collected
 * beside the good lines instead of ending the read, so the tests look at both. The folder test
 * keeps changing the same directories, so its steps depend on their order.
 */
#include "profile/reference_line_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <string>

#include "model/number_text.h"
#include "tests/files/comma_locale.h"
#include "tests/files/temp_dir.h"

namespace lemvo {
namespace {

using testing::CommaLocale;
using testing::TempDir;

// Keeps the order of the lines, so a comparison also fails when the right lines come in the wrong
// order. An absent strength is NaN, which equals nothing, not even itself; writing it as "-" makes
// it comparable.
std::string Listed(const std::vector<PhaseReflection>& lines) {
    std::string text;
    for (const PhaseReflection& r : lines) {
        text += r.phase + " " + ShortestNumberText(r.d) + " " +
                (std::isnan(r.strength) ? std::string("-") : ShortestNumberText(r.strength)) + ";";
    }
    return text;
}

// Each row is a file's text, the lines it gives and the problems it names.
TEST(ReferenceLineFileTest, ReadsLinesAndNamesEveryBadOneByItsNumber) {
    struct Row {
        const char* text;
        const char* lines;
        std::vector<std::string> problems;
    };
    const Row rows[] = {
        {"# a comment\n\nquartz ; 3.34 ; 100\nmixed mica ; 10.0\n",
         "quartz 3.34 100;mixed mica 10 -;",
         {}},
        {"\xEF\xBB\xBFkaolinite;7.16;100 # 001\r\nkaolinite ; 3.58 ;\r\n",
         "kaolinite 7.16 100;kaolinite 3.58 -;",
         {}},
        {"quartz ; 3,34\ncalcite ; 3.035 ; 100\n",
         "calcite 3.035 100;",
         {"line 1: the d-spacing \"3,34\" has a decimal comma: write it with a point"}},
        {"quartz 3.34\n ; 3.34\nquartz ; abc\nquartz ; -1\nquartz ; 3.34 ; 120\n"
         "quartz ; 3.34 ; 1 ; 2\nquartz ; 3.34x\nquartz ;\n",
         "",
         {"line 1: it needs a mineral and a d-spacing separated by \";\"",
          "line 2: the mineral's name is empty", "line 3: the d-spacing \"abc\" is not a number",
          "line 4: the d-spacing \"-1\" is not between 0 and 1000 Å",
          "line 5: the strength \"120\" is not between 0 and 100",
          "line 6: it has 4 fields; a line holds the mineral, the d-spacing and the strength",
          "line 7: the d-spacing \"3.34x\" is not a number", "line 8: the d-spacing is missing"}},
        {"quartz\x1b[2J ; 3.34\nquartz ; nan\n",
         "",
         {"line 1: the mineral's name holds a control character",
          "line 2: the d-spacing \"nan\" is not a number"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const ReferenceLineTable table = ParseReferenceLines(row.text);
        EXPECT_EQ(Listed(table.lines), row.lines);
        EXPECT_EQ(table.problems, row.problems);
    }
}

// The shipped table holds every line of the program's own, and calcite, and
// reads the same under a comma locale.
TEST(ReferenceLineFileTest, TheShippedTableUnderAnyLocale) {
    const std::string path = std::string(LEMVO_DATA_DIR) + "/reference_lines.dat";
    ReferenceLineTable table;
    // The returned text is the error that stopped the read, empty on success; complaints about
    // single lines go to table.problems instead.
    ASSERT_EQ(ReadReferenceLineFile(path, table), "");
    EXPECT_EQ(table.problems, std::vector<std::string>{});
    EXPECT_EQ(table.source, path);
    EXPECT_EQ(Listed(table.lines),
              "quartz 4.26 20;quartz 3.34 100;kaolinite 7.16 100;kaolinite 3.58 80;chlorite 14.2 "
              "-;chlorite 7.1 -;chlorite 4.73 -;chlorite 3.54 -;calcite 3.035 100;");
    // The d-spacings are compared with ==, so the file's decimal text must parse to exactly the
    // same double as the built-in value.
    for (const PhaseReflection& own : OtherPhaseReflections()) {
        SCOPED_TRACE(own.phase + " " + own.hkl);
        EXPECT_TRUE(std::any_of(table.lines.begin(), table.lines.end(), [&](const auto& r) {
            return r.phase == own.phase && r.d == own.d;
        }));
    }
    // The program's own table is this file, built in: the same lines with
    // the same strengths, from the largest d-spacing down.
    std::vector<PhaseReflection> shipped = table.lines;
    // A stable sort leaves lines of equal d-spacing in file order, so the result is fully
    // determined by the file.
    std::stable_sort(shipped.begin(), shipped.end(),
                     [](const auto& a, const auto& b) { return a.d > b.d; });
    EXPECT_EQ(Listed(OtherPhaseReflections()), Listed(shipped));
    // The checks above have already run when this skips, so a system without such a locale loses
    // only the second reading.
    CommaLocale comma;
    if (!comma.active()) {
        GTEST_SKIP() << CommaLocale::MissingMessage();
    }
    ReferenceLineTable again;
    ASSERT_EQ(ReadReferenceLineFile(path, again), "");
    EXPECT_EQ(Listed(again.lines), Listed(table.lines));
}

// The working folder's copy wins over the installed one, which wins over the
// program's own table; a copy that cannot be read is named and passed by.
TEST(ReferenceLineFileTest, WorkingFolderThenInstalledThenOwnTable) {
    TempDir work;
    TempDir installed;
    TempDir empty;
    // Reads the folders afresh at each call. The empty folder stands before the installed one, so
    // each load that reaches the installed copy also shows that a folder without the file is
    // passed over.
    const auto load = [&] {
        return LoadReferenceLines(work.path(), {empty.path(), installed.path()});
    };

    // With no file in any folder the source is empty and no problem is reported: a missing copy is
    // normal.
    ReferenceLineTable table = load();
    EXPECT_EQ(table.source, "");
    EXPECT_EQ(table.lines.size(), OtherPhaseReflections().size());
    EXPECT_EQ(table.problems, std::vector<std::string>{});

    installed.Write(kReferenceLineFileName, "calcite ; 3.035\n");
    table = load();
    EXPECT_EQ(table.source, installed.File(kReferenceLineFileName));
    EXPECT_EQ(Listed(table.lines), "calcite 3.035 -;");

    work.Write(kReferenceLineFileName, "gypsum ; 7.6\nbad line\n");
    table = load();
    EXPECT_EQ(table.source, work.File(kReferenceLineFileName));
    EXPECT_EQ(Listed(table.lines), "gypsum 7.6 -;");
    EXPECT_EQ(table.problems,
              std::vector<std::string>{work.File(kReferenceLineFileName) +
                                       ", line 2: it needs a mineral and a d-spacing separated by "
                                       "\";\""});

    // A FIFO would block a reader that opened it.
    std::filesystem::remove(work.File(kReferenceLineFileName));
    // mkfifo fails if the name is taken, so the regular file had to be removed first.
    ASSERT_EQ(::mkfifo(work.File(kReferenceLineFileName).c_str(), 0600), 0);
    table = load();
    EXPECT_EQ(table.source, installed.File(kReferenceLineFileName));
    EXPECT_EQ(table.problems,
              std::vector<std::string>{"cannot read '" + work.File(kReferenceLineFileName) +
                                       "': it is not a regular file"});
}

}  // namespace
}  // namespace lemvo
