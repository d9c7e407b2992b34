#pragma once

#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "cli/command.h"

namespace lemvo {

// The helper program that runs the command lines that draw a picture; it is
// installed beside lemvo-cli.
inline constexpr std::string_view kPictureHelperName = "lemvo-plot";

// The helper beside the running program (the installed programs and the build
// tree keep both in one directory), else the first executable of that name on
// PATH; nullopt when there is none.
std::optional<std::string> FindPictureHelper();

// Runs the command line `words` (the command's name first) in the helper and
// waits for it: what it writes to its standard output goes to `out`, its
// messages to `err`, and its exit status is returned. A missing helper, one
// that cannot be started and one that ends abnormally are failures (exit 1)
// with a one-line message.
int RunPictureHelper(const CommandDefinition& command, std::span<const std::string> words,
                     const Arguments& args, std::ostream& out, std::ostream& err);

}  // namespace lemvo
