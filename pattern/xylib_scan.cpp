/*
 * Reads scans through xylib: a check of a file's first bytes, a load of the whole file, and a copy
 * of two columns of one block into a ScanRead. LoadXylib turns exceptions into an error text, so
 * its callers test the data pointer instead of catching. TakeXylibScan works on what was loaded,
 * and ReadXylibScan joins the two for formats that need nothing in between. A single mutex orders
 * the calls into xylib that cannot run side by side.
 */
#include "pattern/xylib_scan.h"

#include <xylib/xylib.h>

#include <algorithm>
#include <cctype>
#include <exception>
#include <mutex>
#include <new>
#include <sstream>

#include "pattern/numeric_c_locale.h"
#include "pattern/pattern.h"

namespace lemvo {

namespace {

const xylib::FormatInfo* Format(std::string_view name) {
    // The name is copied into a string because a string_view need not end with the zero that a C
    // function looks for.
    return static_cast<const xylib::FormatInfo*>(
        xylib_get_format_by_name(std::string(name).c_str()));
}

// xylib appends " [filetype: NAME]" to its messages; the format is named anyway.
std::string CleanMessage(std::string message) {
    // Cuts from the last such tag to the end of the message.
    const std::size_t tag = message.rfind(" [filetype:");
    if (tag != std::string::npos) {
        message.erase(tag);
    }
    const std::string prefix = "Unexpected format for filetype: ";
    if (message.starts_with(prefix)) {
        const std::size_t separator = message.find("; ");
        // Keeps what follows the first "; ": "Unexpected format for filetype: X; bad header"
        // becomes "bad header".
        message =
            separator == std::string::npos ? "unexpected content" : message.substr(separator + 2);
    }
    while (!message.empty() &&
           (message.back() == '.' || std::isspace(static_cast<unsigned char>(message.back())))) {
        message.pop_back();
    }
    // Never returns an empty text: LoadXylib takes an empty error for success.
    if (message.empty()) {
        message = "unexpected content";
    }
    for (char& c : message) {
        if (c == '\n' || c == '\r' || c == '\t') {
            c = ' ';
        }
    }
    return message;
}

// xylib keeps state of its own between calls: its format check reads into a
// buffer that every caller shares. A batch reads patterns on several threads,
// so xylib's format checks, and its readers of every format but the text
// ones, run one at a time; the text readers (checked with the thread
// sanitizer over parallel batches) and all of the reading around them run in
// parallel.
std::mutex& XylibMutex() {
    // A local static is made on first use, and the language has threads that arrive together wait
    // until it is ready.
    static std::mutex mutex;
    return mutex;
}

void AddMeta(const xylib::MetaData& meta, MetaEntries& entries) {
    // Appends without looking for keys already there, so a key of both the file and a block
    // appears twice.
    for (std::size_t i = 0; i < meta.size(); ++i) {
        const std::string& key = meta.get_key(i);
        entries.emplace_back(key, meta.get(key));
    }
}

}  // namespace

// Defaulted here, where xylib.h is included, so that the data set's type is complete wherever it
// is destroyed.
XylibData::XylibData() = default;
XylibData::~XylibData() = default;
XylibData::XylibData(XylibData&&) noexcept = default;
XylibData& XylibData::operator=(XylibData&&) noexcept = default;

// An unknown format or an exception from the check counts as not recognised. The check sees at
// most the first 4096 bytes.
bool XylibRecognises(std::string_view format, std::string_view bytes) {
    const xylib::FormatInfo* info = Format(format);
    if (info == nullptr) {
        return false;
    }
    try {
        std::istringstream stream{std::string(bytes.substr(0, 4096))};
        // Taken after the bytes are copied, so that other threads wait for the check alone.
        const std::lock_guard lock(XylibMutex());
        return xylib::check_format(info, stream, nullptr);
    } catch (...) {
        return false;
    }
}

// Afterwards either `data` is set and `error` is empty, or the other way round.
XylibData LoadXylib(const std::string& bytes, std::string_view format) {
    XylibData loaded;
    try {
        // The steps of xylib::load_string, but with the data set owned from the start:
        // load_string leaks it when the reading throws, as it does for every damaged file.
        const xylib::FormatInfo* info = Format(format);
        if (info == nullptr || info->ctor == nullptr) {
            loaded.error = "no reader for this format";
            return loaded;
        }
        // Deferred, so that one guard serves both cases: the text formats never lock it, and for
        // the others it is released on every way out, an exception included.
        std::unique_lock lock(XylibMutex(), std::defer_lock);
        if (format != "text" && format != "csv") {
            lock.lock();
        }
        loaded.data.reset(info->ctor());
        std::istringstream stream(bytes);
        // Needs a name: a temporary would be gone before load_data runs.
        const NumericCLocale numbers;
        loaded.data->load_data(stream, "");
    } catch (const std::bad_alloc&) {
        // bad_alloc is itself a std::exception, so it has to be caught before the general handler
        // to set outOfMemory.
        loaded.error = "not enough memory to read it";
        loaded.outOfMemory = true;
    } catch (const std::exception& e) {
        loaded.error = CleanMessage(e.what());
    } catch (...) {
        loaded.error = "unexpected content";
    }
    if (!loaded.error.empty()) {
        // Drops a data set that was only partly filled when the reading failed.
        loaded.data.reset();
    }
    return loaded;
}

bool XylibHasColumns(const XylibData& loaded) {
    if (!loaded.data || loaded.data->get_block_count() < 1) {
        return false;
    }
    const xylib::Block* block = loaded.data->get_block(0);
    return block != nullptr && block->get_column_count() >= 2 && block->get_point_count() > 0;
}

// `loaded.data` must be set, as it is dereferenced without a test. `block` counts from 1.
bool TakeXylibScan(const XylibData& loaded, int block, const MetaEntries& fileExtras,
                   ScanRead& scan, std::string& reason) {
    const xylib::DataSet& set = *loaded.data;
    const int blocks = set.get_block_count();
    if (blocks < 1) {
        reason = "the file holds no scan";
        return false;
    }
    scan.blockCount = blocks;
    // Succeeds without points; blockCount, set just above, tells how many blocks there are.
    if (block > blocks) {
        return true;
    }
    // xylib counts its blocks from 0.
    const xylib::Block* chosen = set.get_block(block - 1);
    if (chosen == nullptr || chosen->get_column_count() < 2) {
        reason = "the scan has no columns of 2θ and counts";
        return false;
    }
    try {
        // Column 0 in xylib is the index of the points, so the first two real columns are 1 and 2.
        const xylib::Column& xs = chosen->get_column(1);
        const xylib::Column& ys = chosen->get_column(2);
        int count = ys.get_point_count();
        // xylib gives -1 for a column without an end of its own, such as one computed from a start
        // and a step; the length of the counts then decides. Otherwise the shorter column does:
        // 500 positions and 480 counts give 480 points.
        if (xs.get_point_count() >= 0) {
            count = std::min(count, xs.get_point_count());
        }
        if (count <= 0) {
            reason = "the scan has no points";
            return false;
        }
        if (static_cast<std::size_t>(count) < kMinPatternPoints) {
            reason = std::to_string(count) + (count == 1 ? " point" : " points") +
                     "; a pattern needs at least " + std::to_string(kMinPatternPoints);
            return false;
        }
        scan.x.resize(static_cast<std::size_t>(count));
        scan.y.resize(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            scan.x[static_cast<std::size_t>(i)] = xs.get_value(i);
            scan.y[static_cast<std::size_t>(i)] = ys.get_value(i);
        }
    } catch (const std::exception& e) {
        reason = "cannot read the scan: " + CleanMessage(e.what());
        return false;
    }
    // Metadata is added only once the points are read, in the order file, extras, block.
    AddMeta(set.meta, scan.meta);
    scan.meta.insert(scan.meta.end(), fileExtras.begin(), fileExtras.end());
    AddMeta(chosen->meta, scan.meta);
    return true;
}

bool ReadXylibScan(const std::string& bytes, std::string_view format, std::string_view description,
                   int block, ScanRead& scan, std::string& reason) {
    const XylibData loaded = LoadXylib(bytes, format);
    if (!loaded.data) {
        // Only failures of the load get the format's description; the reasons of TakeXylibScan are
        // passed on as they are.
        reason = CannotReadAs(description, loaded.error);
        return false;
    }
    return TakeXylibScan(loaded, block, {}, scan, reason);
}

}  // namespace lemvo
