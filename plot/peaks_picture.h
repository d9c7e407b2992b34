#pragma once

#include <iosfwd>

#include "cli/arguments.h"

namespace lemvo {

class Metafile;
struct PeaksOutcome;

// The picture of a successful peaks run: the whole pattern, its fits, markers,
// order ticks and residual, titled with the file's name, at the default width.
void RecordPeaksPicture(Metafile& picture, const PeaksOutcome& outcome);

// The peaks command with --plot: its table or JSON as lemvo-cli prints them,
// then the pattern with the fits, the order markers and the residual saved as
// SVG, PNG or PDF by the extension of the --plot file.
int RunPeaksPictureCommand(const Arguments& args, std::ostream& out, std::ostream& err);

}  // namespace lemvo
