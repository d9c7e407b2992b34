#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "files/atomic_write.h"
#include "files/text_reader.h"
#include "model/dspacing_pair.h"
#include "model/order_tables.h"
#include "model/peak_set.h"

namespace lemvo {

inline constexpr const char* kDefaultPeakFileName = "standard.pks";
inline constexpr int kPeakFileLineCount = 18;
inline constexpr int kPeakLineLimit = 29;  // characters per line read

using PeakFileLines = std::array<std::string, kPeakFileLineCount>;  // [0] is line 1

// Where each value stands in a peak set file, as an index into PeakFileLines:
// the positions of orders 1-8, then their breadths, then D1 and D2. The field
// texts that a save writes (PeakFieldTexts) are the first sixteen lines.
constexpr std::size_t PositionLine(int l) {
    return static_cast<std::size_t>(l - 1);
}
constexpr std::size_t BreadthLine(int l) {
    return static_cast<std::size_t>(kOrderCount + l - 1);
}
inline constexpr std::size_t kD1Line = 16;
inline constexpr std::size_t kD2Line = 17;

using PeakFieldTexts = std::array<std::string, 2 * kOrderCount>;

// The name of the peak set file last saved or picked; starts as "standar.pks".
inline constexpr const char* kStartPeakFileName = "standar.pks";
extern std::string CurrentPeakFileName;

std::string ComposePeakFileName(std::string_view name);
std::string ComposePeakFileText(const PeakFieldTexts& texts, float d1, float d2);
WriteResult WritePeakFile(const std::string& path, const PeakFieldTexts& texts, float d1, float d2);
PeakFileLines ReadPeakFileLines(const std::string& path);
PeakFileLines ReadPeakLines(TextReader& reader);
void ApplyPeakFileLines(const PeakFileLines& lines, PeakSet& peaks, DSpacingPair& pair);
void ReadDefaultPeakValues(const std::string& path, PeakSet& peaks);
void ReadDefaultPeakTokens(TextReader& reader, PeakSet& peaks);
void DeriveSelection(PeakSet& peaks);

}  // namespace lemvo
