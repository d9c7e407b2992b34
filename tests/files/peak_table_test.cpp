/*
 * Checks the reading of free-form peak tables and the assignment of their rows to orders 1 to 8.
 * Text goes through Parse to a PeakTable, or to an error with its line number; AssignPeakOrders
 * then takes rows built by TableOf and places them by the order column or, without one, by
 * nearness to the places computed from two d-spacings and a wavelength. LooksLikePeakTable is
 * tested apart, as the check that tells such tables from peak set files. Messages are compared as
 * text, so rewording one means changing it here too.
 */
#include "files/peak_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "files/text_reader.h"

namespace lemvo {
namespace {

// Reads from memory, so a case needs no file on disk.
PeakTableResult Parse(const std::string& bytes) {
    TextReader reader(bytes);
    return ReadPeakTable(reader);
}

TEST(PeakTable, ReadsTheCommonLayouts) {
    struct Case {
        const char* name;
        std::string bytes;
        char delimiter;
        bool order, error;
        double position2, breadth2, error2;  // of the second row
        int order2;
    };
    // Stands for a breadth error that is not given. NaN is unequal to itself, so the loop below
    // tests it with isnan and not with EXPECT_EQ.
    const double none = std::nan("");
    // Without a header the first column decides: "1 6.22 0.40" starts with whole numbers and is
    // read as order, position, breadth, while "6.22 0.40 0.01" is position, breadth, error.
    // Decimal commas are read where tabs or semicolons separate the columns. With both breadths
    // present the integral one wins, 0.25 over the FWHM 0.20, and the empty u(FWHM) field gives
    // NaN though the column exists. A column named "Peak" is not taken for the order.
    const Case cases[] = {
        {"CSV with header", "2theta,FWHM\n6.22,0.40\n12.46,0.55\n", ',', false, false, 12.46, 0.55,
         none, 0},
        {"TSV, decimal commas, units",
         "Pos. [°2Th.]\tFWHM Left [°2Th.]\r\n6,22\t0,40\r\n12,46\t0,55\r\n", '\t', false, false,
         12.46, 0.55, none, 0},
        {"semicolons, Greek names",
         "\xEF\xBB\xBF"
         "2θ (°);β (°);σ(β)\n6,22;0,40;0,01\n12,46;0,55;0,02\n",
         ';', false, true, 12.46, 0.55, 0.02, 0},
        {"commas, Greek-only names with units", "2θ,β [°]\n6.22,0.40\n12.46,0.55\n", ',', false,
         false, 12.46, 0.55, none, 0},
        {"commas, Greek names and blanks", "2θ [°],β (°),σ β\n6.22,0.40,0.01\n12.46,0.55,0.02\n",
         ',', false, true, 12.46, 0.55, 0.02, 0},
        {"white space, no header", "# exported peaks\n\n  6.22   0.40\n 12.46\t\t0.55 \n", ' ',
         false, false, 12.46, 0.55, none, 0},
        {"blanks, no header", "6.22 0.40\n12.46 0.55\n", ' ', false, false, 12.46, 0.55, none, 0},
        {"order first, no header", "1 6.22 0.40\n2 12.46 0.55\n", ' ', true, false, 12.46, 0.55,
         none, 2},
        {"three columns, no order", "6.22 0.40 0.01\n12.46 0.55 0.03\n", ' ', false, true, 12.46,
         0.55, 0.03, 0},
        {"order, both breadths, error",
         "Order,Position (deg),FWHM (deg),Integral breadth (deg),u(FWHM),d (A)\n"
         "1,6.22,0.30,0.40,0.01,14.2\n3,18.75,0.20,0.25,,4.73\n",
         ',', true, true, 18.75, 0.25, none, 3},
        {"quoted CSV, other columns",
         "\"Peak\",\"pos\",\"Height\",\"breadth_se\",\"beta\"\n"
         "\"a\",\"6.22\",\"100\",\"0.01\",\"0.40\"\n"
         "\"b\",\"12.46\",\"80\",\"0.04\",\"0.55\"\n",
         ',', false, true, 12.46, 0.55, 0.04, 0},
    };
    // The first row's position is 6.22 in each case; the remaining values are checked on the
    // second row, where a mix-up of columns or a wrong row shows.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PeakTableResult result = Parse(c.bytes);
        ASSERT_TRUE(result.ok) << result.error;
        const PeakTable& t = result.table;
        EXPECT_EQ(t.delimiter, c.delimiter);
        EXPECT_EQ(t.hasOrderColumn, c.order);
        EXPECT_EQ(t.hasErrorColumn, c.error);
        ASSERT_EQ(t.rows.size(), 2u);
        EXPECT_EQ(t.rows[0].position, 6.22);
        EXPECT_EQ(t.rows[1].position, c.position2);
        EXPECT_EQ(t.rows[1].breadth, c.breadth2);
        EXPECT_EQ(t.rows[1].order, c.order2);
        if (std::isnan(c.error2)) {
            EXPECT_TRUE(std::isnan(t.rows[1].breadthError));
        } else {
            EXPECT_EQ(t.rows[1].breadthError, c.error2);
        }
    }
}

TEST(PeakTable, SaysWhichLineCannotBeReadAndWhy) {
    struct Case {
        std::string bytes;
        int line;
        const char* error;
    };
    const Case cases[] = {
        {"2theta,FWHM\n6.22,0.40\n12.46,abc\n", 3, "line 3: breadth 'abc' is not a number"},
        {"6.22 0,40\n", 1,
         "line 1: breadth '0,40' is not a number (the decimal separator is '.' unless columns "
         "are separated by ';' or tabs)"},
        {"pos;fwhm\n6,22\n", 2, "line 2: 1 field where 2 are needed"},
        {"pos;fwhm\n;0,4\n", 2, "line 2: no position"},
        {"height,fwhm\n100,0.4\n", 1,
         "line 1: the header names no position column (such as 2theta, 2θ, pos, position)"},
        {"2theta,intensity\n6.22,100\n", 1, "line 1: the header names no breadth column"},
        {"\n\n6.22\n", 3, "line 3: a table needs a position and a breadth column"},
        {"order,pos,fwhm\n9,6.22,0.4\n", 2, "line 2: order '9' is not a whole number from 1 to 8"},
        {"order,pos,fwhm\n1.5,6.22,0.4\n", 2, "line 2: order '1.5' is not a whole number"},
        {"pos fwhm\n-6.22 0.4\n", 2, "line 2: position -6.22 °2θ is not between 0 and 180"},
        {"pos fwhm\n6.22 0\n", 2, "line 2: breadth 0 °2θ is not above 0 and below 180"},
        {"pos fwhm\n6.22 1e300\n", 2, "line 2: breadth 1e+300 °2θ is not above 0"},
        {"pos fwhm\n6.22 inf\n", 2, "line 2: breadth 'inf' is not a number"},
        {"pos,fwhm,esd\n6.22,0.4,-1\n", 2,
         "line 2: breadth standard error '-1' is not a number of 0"},
        {"pos,fwhm\n", 0, "the table holds no peaks"},
        {"# nothing\n\n", 0, "the table holds no peaks"},
        {"pos fwhm\n" + std::string(5000, '1') + " 0.4\n", 2,
         "line 2: longer than 4096 characters"},
    };
    for (const Case& c : cases) {
        // Shortened because one case holds a line of 5000 digits.
        SCOPED_TRACE(c.bytes.substr(0, 60));
        const PeakTableResult result = Parse(c.bytes);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.line, c.line);
        // Compares just the beginning, so a case may leave out the end of a long message; the full
        // text is printed on a mismatch.
        EXPECT_EQ(result.error.substr(0, std::string(c.error).size()), c.error) << result.error;
    }
}

TEST(PeakTable, TellsTablesFromPeakSetFiles) {
    struct Case {
        std::vector<std::string> lines;
        bool table;
    };
    // A separator between two fields makes a table. The blank at the end of "12.5 " separates
    // nothing, and a comment line is passed over, so "6.22,0.4" after it decides. No lines at all
    // count as no table.
    const Case cases[] = {
        {{"6.22", "12.46"}, false},
        {{"", "6.22"}, false},
        {{"12.5 ", "abc"}, false},
        {{"# comment", "6.22,0.4"}, true},
        {{"2theta FWHM"}, true},
        {{"6.22\t0.40"}, true},
        {{}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LooksLikePeakTable(c.lines), c.table) << (c.lines.empty() ? "" : c.lines[0]);
    }
}

PeakTable TableOf(std::initializer_list<double> positions) {
    PeakTable table;
    int line = 1;
    for (double p : positions) {
        PeakTableRow row;
        row.line = ++line;
        row.position = p;
        row.breadth = 0.3;
        table.rows.push_back(row);
    }
    return table;
}

TEST(PeakTable, PeaksGoToTheOrderOfTheNearestExpectedPlace) {
    // The sample's peaks in shuffled order, with a stray peak near order 3
    // (20.86°), one beyond every order (70°) and quartz (26.64°) inside the
    // range of order 4, between the places of D1/4 and D2/3.
    const PeakTable table =
        TableOf({12.46, 6.22, 20.86, 25.08, 18.75, 31.50, 38.00, 44.62, 51.38, 70.0, 26.64});
    const PeakAssignment a = AssignPeakOrders(table, 14.2f, 10.0f, 1.541838);
    ASSERT_TRUE(a.ok) << a.error;
    // The leading 0 is a filler that lets the order number serve as the index.
    const float expected[] = {0, 6.22f, 12.46f, 18.75f, 25.08f, 31.50f, 38.00f, 44.62f, 51.38f};
    for (int l = 1; l <= 8; ++l) {
        EXPECT_EQ(a.peaks.position[Order(l)], expected[l]) << l;
        EXPECT_EQ(a.peaks.selected[Order(l)], 1);
    }
    EXPECT_EQ(a.line[Order(1)], 3);
    EXPECT_FALSE(a.hasBreadthErrors);
    // One note for each row left out, in the order of the lines. A row loses either to a nearer
    // peak of the same order or for lying near no place.
    ASSERT_EQ(a.notes.size(), 3u);
    EXPECT_EQ(a.notes[0],
              "line 4: the peak at 20.86 °2θ left out: order 3 takes line 6, nearer its place");
    EXPECT_EQ(a.notes[1], "line 11: the peak at 70 °2θ lies near no order's place; left out");
    EXPECT_EQ(a.notes[2],
              "line 12: the peak at 26.64 °2θ left out: order 4 takes line 5, nearer its place");

    // With another wavelength the same d-spacings lie elsewhere.
    const PeakAssignment mo = AssignPeakOrders(TableOf({2.87, 5.74}), 14.2f, 10.0f, 0.710749);
    // By Bragg's law, 2θ = 2 asin(λ / 2d), d = 14.2 and λ = 0.710749 give about 2.87°, against
    // 6.22° for λ = 1.541838. The places have to be computed from the wavelength passed in.
    ASSERT_TRUE(mo.ok);
    EXPECT_EQ(mo.peaks.position[Order(1)], 2.87f);
    EXPECT_EQ(mo.peaks.position[Order(2)], 5.74f);
}

TEST(PeakTable, OrderColumnDecidesAndRefusesAnOrderTwice) {
    PeakTable table = TableOf({6.22, 31.5});
    table.hasOrderColumn = true;
    table.rows[0].order = 1;
    table.rows[1].order = 5;
    // D-spacings of 0 are accepted here because the order column leaves no place to compute.
    // Orders without a row stay unselected.
    const PeakAssignment a = AssignPeakOrders(table, 0.0f, 0.0f, 1.541838);
    ASSERT_TRUE(a.ok) << a.error;
    EXPECT_EQ(a.peaks.position[Order(5)], 31.5f);
    EXPECT_EQ(a.peaks.selected[Order(2)], 0);

    table.rows[1].order = 1;
    const PeakAssignment twice = AssignPeakOrders(table, 0.0f, 0.0f, 1.541838);
    EXPECT_FALSE(twice.ok);
    EXPECT_EQ(twice.error, "line 3: order 1 given twice (also line 2)");

    // Without an order column the places depend on the d-spacings, so a D1 of 0 is refused. A peak
    // at 120° lies far beyond order 8, near 51.4°, and as no row is left the result is an error
    // instead of an empty assignment.
    EXPECT_FALSE(AssignPeakOrders(TableOf({6.22}), 0.0f, 10.0f, 1.541838).ok);
    EXPECT_EQ(AssignPeakOrders(TableOf({120.0}), 14.2f, 10.0f, 1.541838).error,
              "no peak of the table lies near the places of orders 1 to 8");
}

}  // namespace
}  // namespace lemvo
