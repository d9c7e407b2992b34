#pragma once

#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/arguments.h"
#include "files/atomic_write.h"
#include "files/text_reader.h"

namespace lemvo {

// Exit codes of lemvo-cli.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;  // unreadable file, failed write, refused refinement
inline constexpr int kExitUsage = 2;    // the command line itself is wrong

// A subcommand: parsed arguments in, text on `out` (results) and `err` (one-line
// messages), exit code back. Commands touch no program-wide record, so the
// tests can run them side by side with their own streams.
using CommandFunction = int (*)(const Arguments& args, std::ostream& out, std::ostream& err);

// Whether a command line of a command draws a picture. lemvo-cli loads no window
// platform: it hands such a command line whole to the helper lemvo-plot, which
// runs it with the drawing (see plot/picture_commands.h).
using PictureTest = bool (*)(const Arguments& args);

struct CommandDefinition {
    std::string_view name;
    std::string_view synopsis;  // the usage line after "lemvo-cli "
    int minOperands = 0;
    int maxOperands = 0;
    std::span<const OptionDefinition> options;
    CommandFunction run = nullptr;       // what lemvo-cli runs; unused when drawsPicture says so
    PictureTest drawsPicture = nullptr;  // nullptr: the command never draws
    std::string_view notes = {};         // what its --help says after the options
};

// The program name that prefixes every message.
inline constexpr std::string_view kProgramName = "lemvo-cli";

// Writes "lemvo-cli: <message>" and a line end to `err`, returns `exitCode`.
int ReportError(std::ostream& err, std::string_view message, int exitCode);

// Reports a file that `reader` could not open, with the reason: "cannot open
// peak set file 'x.pks': Permission denied", "cannot read mineral list 'd': it
// is a directory", or one that failed part way: "cannot read mineral list
// 'd': Input/output error". `what` names the kind of file. Returns
// kExitFailure.
int ReportReadFailure(std::ostream& err, std::string_view what, const std::string& path,
                      const TextReader& reader);

// Writes a file a command makes (-o, --surface, --report). "-" is standard
// output. A target that is the program's own standard output or error (such
// as /dev/stdout, or the file the shell sends standard output to) is written
// through that stream, in order with what the command prints there; another
// target that is not a regular file (a device, a FIFO) is written in place.
// Every other target is saved with WriteFileAtomically, which never leaves a
// half-written file.
WriteResult WriteOutputFile(const std::string& path, std::string_view bytes);

// Whether WriteOutputFile(path, ...) would be refused before writing, as it
// would refuse it; writes nothing.
WriteResult CheckOutputFile(const std::string& path);

// Checks each of a command's outputs with CheckOutputFile before the command
// reads or computes anything; reports the first refused one as
// ReportWriteFailure does and returns kExitFailure, else kExitOk.
int CheckOutputFiles(const std::vector<std::string>& paths, std::ostream& err);

// Whether a command line sends one of its output files to standard output
// ("-"); its usual results are then left out there.
bool WritesFileToStandardOutput(const Arguments& args);

// Reports a failed write of `path` ("cannot write 'PATH': why", the reason left
// out when none is known) and returns kExitFailure.
int ReportWriteFailure(std::ostream& err, const std::string& path, const std::string& reason);

}  // namespace lemvo
