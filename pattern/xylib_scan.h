#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "pattern/format_reader.h"
#include "pattern/radiation.h"

namespace xylib {
class DataSet;
}

namespace lemvo {

// A file read by xylib into its data set, or the reason it could not be.
struct XylibData {
    XylibData();
    ~XylibData();
    XylibData(XylibData&&) noexcept;
    XylibData& operator=(XylibData&&) noexcept;

    std::unique_ptr<xylib::DataSet> data;
    std::string error;
    bool outOfMemory = false;  // the error is that memory ran out
};

// Whether xylib's format `format` recognises the first 4 KiB of `bytes`.
bool XylibRecognises(std::string_view format, std::string_view bytes);

// Reads `bytes` with xylib's format `format`, numbers in the C locale. Damaged
// files are released whole (xylib's own loader leaks what it had read).
XylibData LoadXylib(const std::string& bytes, std::string_view format);

// Whether the first scan has two columns with points (what the text reader
// makes of a file that holds none).
bool XylibHasColumns(const XylibData& loaded);

// Takes scan `block` of a loaded file into `scan`: the points of its first two
// columns, the file's metadata, then `fileExtras`, then the scan's metadata.
bool TakeXylibScan(const XylibData& loaded, int block, const MetaEntries& fileExtras,
                   ScanRead& scan, std::string& reason);

// Loads with xylib and takes the scan; a load failure reads "cannot read it as
// DESCRIPTION: REASON".
bool ReadXylibScan(const std::string& bytes, std::string_view format, std::string_view description,
                   int block, ScanRead& scan, std::string& reason);

}  // namespace lemvo
