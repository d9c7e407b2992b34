#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cli/command.h"
#include "model/refinement.h"

namespace lemvo {

// lemvo-cli refine FILE.pks [--orders ...] [--d1 X] [--d2 Y] [-o OUT.pks] [--json]:
// the d-spacing refinement of the analysis dialog's "Fine-tune d-spacings", its
// log as the results dialog lists it, the best pair and the fit there.
extern const CommandDefinition kRefineCommand;

int RunRefineCommand(const Arguments& args, std::ostream& out, std::ostream& err);

}  // namespace lemvo
