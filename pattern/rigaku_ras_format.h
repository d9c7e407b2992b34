#pragma once

#include <string>
#include <string_view>

#include "pattern/format_reader.h"

namespace lemvo {

// Rigaku RAS: the text export, one or more data sets, each a header of
// *KEY "value" lines between *RAS_HEADER_START and *RAS_HEADER_END, then rows of
// 2θ, intensity and attenuation factor between *RAS_INT_START and *RAS_INT_END.
bool RecognisesRigakuRas(std::string_view bytes, const std::string& name);
bool ReadRigakuRas(const std::string& bytes, int block, ScanRead& scan, std::string& reason);

// The rows of 2θ, intensity and (optionally) attenuation factor of a Rigaku
// data set, the intensity multiplied by the factor (the counts the detector
// would have seen unattenuated), into `scan`; RASX profiles have the same rows.
// Stops at the line `end` (or the end of the text). On failure the reason names
// the line counted from `firstLine`.
bool ReadRigakuRows(std::string_view text, std::string_view end, std::size_t firstLine,
                    ScanRead& scan, std::string& reason);

// Whether a Rigaku scan axis ("TwoThetaTheta", "2-Theta/Omega", ...) moves 2θ.
bool IsRigakuTwoThetaAxis(std::string_view axis);

}  // namespace lemvo
