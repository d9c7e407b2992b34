#pragma once

#include <string>
#include <string_view>

namespace lemvo {

// The treatment label of one pattern of a sample's series, guessed from its
// file name: "AD" (air-dried), "EG" (ethylene glycol), "GL" (glycerol) or a
// heating step such as "350 °C", from words of the name (split at blanks,
// "_", "-", "." and "+", without regard to case) such as AD, air, airdried,
// EG, glycol, glycolated, GLY, glycerol, 350, 350C, 550degC or T550. A name
// with several treatments gives them in this order joined by " + " (a heated
// and then glycolated mount, "550 °C + EG"). Empty when the name says none;
// the user then types a label.
std::string GuessTreatmentLabel(std::string_view path);

// The label of the pattern that is analysed by default: a glycolated one.
bool IsGlycolatedLabel(std::string_view label);

}  // namespace lemvo
