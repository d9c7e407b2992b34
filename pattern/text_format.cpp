#include "pattern/text_format.h"

#include <cctype>
#include <filesystem>

#include "pattern/xylib_scan.h"

namespace lemvo {

namespace {

std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return lower;
}

// The extension that tells the format: that of the name without a compression suffix.
std::string FormatExtension(const std::string& name) {
    std::filesystem::path path(name);
    std::string extension = Lower(path.extension().string());
    if (extension == ".gz" || extension == ".bz2" || extension == ".gzip" || extension == ".bz") {
        extension = Lower(path.stem().extension().string());
    }
    return extension;
}

// What keeps bytes that no signed format took from the text readers.
bool RefuseAsText(std::string_view bytes, std::string& reason) {
    if (bytes.substr(0, 4096).find('\0') != std::string_view::npos) {
        reason = "no pattern reader takes this file (binary data of an unknown format)";
        return true;
    }
    // A line opening with "LAMMPS (" switches xylib's text reader into a mode for
    // simulation logs that never returns; no diffraction pattern has one.
    if (bytes.starts_with("LAMMPS (") || bytes.find("\nLAMMPS (") != std::string_view::npos) {
        reason = "no pattern reader takes this file (a simulation log)";
        return true;
    }
    return false;
}

bool ReadTextAs(std::string_view format, const std::string& bytes, int block, ScanRead& scan,
                std::string& reason) {
    if (RefuseAsText(bytes, reason)) {
        return false;
    }
    const XylibData loaded = LoadXylib(bytes, format);
    if (!XylibHasColumns(loaded)) {
        reason = "no pattern reader takes this file (no columns of 2θ and counts)";
        return false;
    }
    return TakeXylibScan(loaded, block, {}, scan, reason);
}

}  // namespace

bool RecognisesDelimitedText(std::string_view /*bytes*/, const std::string& name) {
    const std::string extension = FormatExtension(name);
    return extension == ".csv" || extension == ".tsv" || extension == ".tab";
}

bool ReadDelimitedText(const std::string& bytes, int block, ScanRead& scan, std::string& reason) {
    return ReadTextAs("csv", bytes, block, scan, reason);
}

bool RecognisesPlainText(std::string_view /*bytes*/, const std::string& /*name*/) {
    return true;
}

bool ReadPlainText(const std::string& bytes, int block, ScanRead& scan, std::string& reason) {
    return ReadTextAs("text", bytes, block, scan, reason);
}

}  // namespace lemvo
