#pragma once

#include <string>
#include <string_view>

#include "pattern/format_reader.h"

namespace lemvo {

// Rigaku RASX: a zip archive of data sets, each DataN/ProfileM.txt (rows of 2θ,
// intensity, attenuation factor) beside DataN/MesurementConditionsM.xml (the
// wavelengths, scan axis, step, speed, intensity unit, sample and system name).
bool RecognisesRigakuRasx(std::string_view bytes, const std::string& name);
bool ReadRigakuRasx(const std::string& bytes, int block, ScanRead& scan, std::string& reason);

}  // namespace lemvo
