// Writes the seed corpus of fuzz_pattern: one small file of every format, each
// behind the byte that makes the fuzz target read it under a matching name.
//   build-fuzz/bin/write_pattern_seeds fuzz/corpus/fuzz_pattern
#include <cstdio>
#include <fstream>
#include <string>

#include "tests/pattern/pattern_samples.h"

namespace {

void Write(const std::string& dir, const std::string& name, char selector,
           const std::string& bytes) {
    std::ofstream out(dir + "/" + name, std::ios::binary | std::ios::trunc);
    out << selector << bytes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_pattern_seeds DIR\n");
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
    return 0;
}
