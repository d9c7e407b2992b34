// Writes a regularly stepped two-column pattern again in an instrument format,
// for bench_pattern_memory.sh: Bruker RAW v1 (start, step and the counts as
// 32-bit floats, as the format stores them) or PANalytical XRDML (start, end
// and the counts as a list), told by the output's extension.
//   bench_pattern_write IN.xy OUT.raw|OUT.xrdml
#include <cstdio>
#include <string>

#include "model/anode.h"
#include "pattern/pattern_reader.h"
#include "tests/pattern/pattern_samples.h"

namespace {

// Only the start and the step go into the header, never the positions themselves, so this holds
// for a regularly stepped pattern alone. The pattern must have at least one point, since front()
// reads the first position. Fields are written one after another, and their order and widths are
// the layout a reader relies on.
std::string RawV1(const lemvo::Pattern& p, double step) {
    lemvo::testing::Bytes b;
    b.Text("RAW ", 4).U32(static_cast<std::uint32_t>(p.x.size())).F32(1.0f);
    b.F32(static_cast<float>(step)).U32(0).Zeros(4).F32(static_cast<float>(p.x.front()));
    b.F32(-1e6f).F32(-1e6f).F32(-1e6f).Text("Lemvo benchmark", 32);
    b.F32(static_cast<float>(lemvo::kCopperKalpha1))
        .F32(static_cast<float>(lemvo::kCopperKalpha2))
        .Zeros(72)
        .U32(0);
    // Narrowing to float keeps fractions approximately and whole counts exactly up to 16,777,216.
    for (const double y : p.y) {
        b.F32(static_cast<float>(y));
    }
    return b.Data();
}

// Stores just the first and last position, with the points between them implied by the number of
// intensities; this too needs an even step and a non-empty pattern.
std::string Xrdml(const lemvo::Pattern& p) {
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<xrdMeasurements xmlns=\"http://www.xrdml.com/XRDMeasurement/1.5\" status=\"Completed\">\n"
        " <xrdMeasurement measurementType=\"Scan\" status=\"Completed\">\n"
        "  <usedWavelength intended=\"K-Alpha 1\">\n"
        "   <kAlpha1 unit=\"Angstrom\">1.5405980</kAlpha1>\n"
        "   <kAlpha2 unit=\"Angstrom\">1.5444260</kAlpha2>\n"
        "   <ratioKAlpha2KAlpha1>0.5000</ratioKAlpha2KAlpha1>\n  </usedWavelength>\n"
        "  <scan appendNumber=\"0\" mode=\"Continuous\" scanAxis=\"Gonio\" status=\"Completed\">\n"
        "   <dataPoints>\n    <positions axis=\"2Theta\" unit=\"deg\">\n     <startPosition>" +
        lemvo::testing::Format("%.9g", p.x.front()) + "</startPosition>\n     <endPosition>" +
        lemvo::testing::Format("%.9g", p.x.back()) +
        "</endPosition>\n    </positions>\n"
        "    <commonCountingTime unit=\"seconds\">1.00</commonCountingTime>\n"
        "    <intensities unit=\"counts\">";
    // Eight bytes a point covers a separator and seven digits; longer numbers merely make the
    // string grow again.
    text.reserve(text.size() + 8 * p.y.size());
    char number[32];
    for (std::size_t i = 0; i < p.y.size(); ++i) {
        // Counts are rounded to whole numbers, so 12.7 becomes "13", and each number but the first
        // brings its own leading space.
        const int n = std::snprintf(number, sizeof number, i ? " %.0f" : "%.0f", p.y[i]);
        text.append(number, static_cast<std::size_t>(n));
    }
    return text +
           "</intensities>\n   </dataPoints>\n  </scan>\n </xrdMeasurement>\n"
           "</xrdMeasurements>\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_pattern_write IN.xy OUT.raw|OUT.xrdml\n");
        return 2;
    }
    lemvo::Pattern pattern;
    std::string error;
    if (!lemvo::ReadPatternFile(argv[1], {}, pattern, error)) {
        std::fprintf(stderr, "bench_pattern_write: %s\n", error.c_str());
        return 1;
    }
    // Checked before the output is opened, so an irregular input leaves an existing file
    // untouched.
    const std::optional<double> step = lemvo::RegularStep(pattern);
    if (!step) {
        std::fprintf(stderr, "bench_pattern_write: %s is not regularly stepped\n", argv[1]);
        return 1;
    }
    const std::string out = argv[2];
    // The comparison is case-sensitive, and any ending other than ".raw" gives XRDML.
    const std::string bytes = out.ends_with(".raw") ? RawV1(pattern, *step) : Xrdml(pattern);
    std::FILE* file = std::fopen(out.c_str(), "wb");
    // The order matters: the null test guards fwrite, and fclose belongs to the check because
    // buffered bytes may fail only when flushed there.
    if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() ||
        std::fclose(file) != 0) {
        std::perror(out.c_str());
        return 1;
    }
    return 0;
}
