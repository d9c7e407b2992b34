// Writes the seed corpus of fuzz_pattern: one small file of every format, each
// behind the byte that makes the fuzz target read it under a matching name; and,
// given a second directory, that of fuzz_instrument_archive: the members of the
// BRML and RASX files joined by its separator; given a third, that of
// fuzz_bruker_raw4.
//   build-fuzz/bin/write_pattern_seeds fuzz/corpus/fuzz_pattern \
//       fuzz/corpus/fuzz_instrument_archive fuzz/corpus/fuzz_bruker_raw4
#include <cstdio>
#include <fstream>
#include <string>

#include "tests/pattern/archive_samples.h"

namespace {

void Write(const std::string& dir, const std::string& name, char selector,
           const std::string& bytes) {
    std::ofstream out(dir + "/" + name, std::ios::binary | std::ios::trunc);
    out << selector << bytes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr, "usage: write_pattern_seeds DIR [ARCHIVE_DIR [RAW4_DIR]]\n");
        return 2;
    }
    using namespace lemvo::testing;
    const std::string dir = argv[1];
    const Scan s{2.0, 0.02, 12};
    const Scan q{2.0, 0.25, 12};
    // The selector byte: name index in the low bits (see fuzz_pattern.cpp).
    Write(dir, "xy", 0, TwoColumnText(s, " "));
    Write(dir, "csv", 1, TwoColumnText(s, ",", "2theta,counts\n"));
    Write(dir, "uxd", 2, UxdFile(s));
    Write(dir, "xrdml", 3, XrdmlFile({s, q}));
    Write(dir, "rigaku", 4 + 16, RigakuFile({s, q}));
    Write(dir, "cpi", 5, CpiFile(s));
    Write(dir, "raw1", 6, BrukerRawV1(q));
    Write(dir, "raw2", 6, BrukerRawV2(q));
    Write(dir, "raw3", 6, BrukerRawV3(q));
    Write(dir, "rd", 7, PhilipsRd(q));
    Write(dir, "udf", 8, UdfFile(s));
    Write(dir, "gz", 10, Gzip(TwoColumnText(s, "\t")));
    Write(dir, "bz2", 10, Bzip2(UxdFile(s)));
    // The instrument formats read by content, whatever the name.
    Write(dir, "xrdml2", 3, Xrdml2File({{s}, {q, "Gonio", "cps", true}}));
    Write(dir, "ras", 0, RasFile({{s}, {q, "2-Theta/Omega", "counts", true}}));
    Write(dir, "brml", 0, BrmlFile({{s}, {q, {"Counter1D", "Theta"}}}));
    Write(dir, "rasx", 0, RasxFile({{s, "TwoThetaTheta", "cps", true}}));
    Write(dir, "raw4", 6, BrukerRaw4({{s}}));
    if (argc >= 4) {
        // fuzz_bruker_raw4's: its selector byte picks the scan.
        const std::string raw4 = argv[3];
        Raw4Range wide{q};
        wide.recordSize = 8;
        wide.kind = 0;
        Raw4Range detector{s, "Detector Scan"};
        detector.drives.clear();
        Write(raw4, "one-range", 0, BrukerRaw4({{s}}));
        Write(raw4, "two-ranges", 1, BrukerRaw4({{s}, wide}));
        Write(raw4, "no-drives-no-instrument", 0, BrukerRaw4({detector}, false));
    }
    if (argc >= 3) {
        const std::string archives = argv[2];
        const std::string separator = "\n--member--\n";
        Write(archives, "brml", 0, BrmlRawData({s}) + separator + BrmlRawData({q, {"Counter1D"}}));
        Write(archives, "brml-axis", 16,
              BrmlRawData({s}) + separator + BrmlRawData({q, {"Counter1D", "Theta"}}));
        const RigakuSet set{s, "TwoThetaTheta", "cps", true};
        Write(archives, "rasx", 1,
              RigakuRows(set) + separator + RasxConditions(set) + separator + RigakuRows({q}));
    }
    return 0;
}
