/*
 * Builds the constant table that ties each format's names and file globs to the functions that
 * recognise and read it. The pattern reader walks it from the top and takes the first row that
 * recognises the bytes, so the order of rows decides between formats. Rows that give a third
 * function can be read as the bytes stream by; the others leave it null and get the bytes whole.
 */
#include "pattern/pattern_formats.h"

#include <array>

#include "pattern/bruker_brml_format.h"
#include "pattern/bruker_raw4_format.h"
#include "pattern/bruker_raw_format.h"
#include "pattern/bruker_uxd_format.h"
#include "pattern/philips_rd_format.h"
#include "pattern/rigaku_ras_format.h"
#include "pattern/rigaku_rasx_format.h"
#include "pattern/text_format.h"
#include "pattern/xrdml_format.h"
#include "pattern/xylib_scan.h"

namespace lemvo {

namespace {

// The formats xylib reads as they are, with nothing of ours added.
template <const std::string_view& Name, const std::string_view& Description>
bool RecognisesByXylib(std::string_view bytes, const std::string& /*name*/) {
    return XylibRecognises(Name, bytes);
}

// The names are template parameters because the table holds plain function pointers, which cannot
// carry a format's name with them.
template <const std::string_view& Name, const std::string_view& Description>
bool ReadByXylib(const std::string& bytes, int block, ScanRead& scan, std::string& reason) {
    return ReadXylibScan(bytes, Name, Description, block, scan, reason);
}

// These are named constants, not literals in the table, since a reference template argument needs
// an object with static storage.
constexpr std::string_view kUdf = "philips_udf";
constexpr std::string_view kUdfDescription = "Philips UDF";
constexpr std::string_view kDat = "rigaku_dat";
constexpr std::string_view kDatDescription = "Rigaku DAT";
constexpr std::string_view kCpi = "cpi";
constexpr std::string_view kCpiDescription = "Sietronics Sieray CPI";

// Other xylib formats (spectroscopy, gamma spectra) are not patterns of 2θ and
// stay out.
constexpr std::array<PatternFormat, 13> kFormats{{
    {"bruker_raw", "Siemens/Bruker RAW", "*.raw", RecognisesBrukerRaw, ReadBrukerRaw},
    {"bruker_raw4", "Bruker RAW version 4", "*.raw", RecognisesBrukerRaw4, ReadBrukerRaw4},
    {"philips_rd", "Philips PC-APD RD/SD", "*.rd *.sd", RecognisesPhilipsRd, ReadPhilipsRd},
    {"xrdml", "PANalytical XRDML", "*.xrdml", RecognisesXrdml, ReadXrdml, ReadXrdmlFrom},
    {"brml", "Bruker BRML", "*.brml", RecognisesBrukerBrml, ReadBrukerBrml},
    {"rasx", "Rigaku RASX", "*.rasx", RecognisesRigakuRasx, ReadRigakuRasx},
    {"rigaku_ras", "Rigaku RAS", "*.ras", RecognisesRigakuRas, ReadRigakuRas},
    {"uxd", "Bruker Diffrac-AT UXD", "*.uxd", RecognisesBrukerUxd, ReadBrukerUxd},
    {kUdf, kUdfDescription, "*.udf", RecognisesByXylib<kUdf, kUdfDescription>,
     ReadByXylib<kUdf, kUdfDescription>},
    {kDat, kDatDescription, "*.dat", RecognisesByXylib<kDat, kDatDescription>,
     ReadByXylib<kDat, kDatDescription>},
    {kCpi, kCpiDescription, "*.cpi", RecognisesByXylib<kCpi, kCpiDescription>,
     ReadByXylib<kCpi, kCpiDescription>},
    {"csv", "CSV or TSV", "*.csv *.tsv *.tab", RecognisesDelimitedText, ReadDelimitedText,
     ReadDelimitedTextFrom},
    {"text", "Text", "*.xy *.txt", RecognisesPlainText, ReadPlainText, ReadPlainTextFrom},
}};

}  // namespace

// The span views a constant with static storage, so it stays valid after the call. Plain text must
// stay the last row, as the pattern reader falls back to it when no row matches.
std::span<const PatternFormat> PatternFormats() {
    return kFormats;
}

}  // namespace lemvo
