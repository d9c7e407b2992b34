/*
 * Refuses a command line in which an output is also an input, or two outputs are one file, by
 * comparing file identities and not path texts. FindOutputClash gathers the named files that have
 * an identity, then pairs them up and words the first clash it meets. A path that yields no
 * identity takes no part, so it can cause no refusal here.
 */
#include "cli/output_check.h"

#include <vector>

#include "files/display_text.h"
#include "files/file_identity.h"
#include "model/ascii_case.h"

namespace lemvo {

namespace {

struct NamedFile {
    std::string option;  // empty for an operand
    std::string path;
    FileIdentity identity;
};

bool IsPeakSetUpdate(std::string_view command, const NamedFile& output, const NamedFile& input,
                     const Arguments& args) {
    return (command == "fit" || command == "refine") && output.option == "-o" &&
           input.option.empty() && !args.operands.empty() && input.path == args.operands[0] &&
           EndsWithNoCase(input.path, ".pks");
}

std::string Named(const NamedFile& file) {
    return Quoted(file.path) + " (" + file.option + ")";
}

constexpr std::string_view kNothingDone = ": nothing was read or written";

}  // namespace

std::optional<std::string> FindOutputClash(std::string_view command, const Arguments& args) {
    std::vector<NamedFile> outputs;
    for (std::string_view option : kOutputOptions) {
        if (const std::optional<std::string> path = args.Value(option)) {
            if (const std::optional<FileIdentity> identity = IdentifyOutput(*path)) {
                outputs.push_back({std::string(option), *path, *identity});
            }
        }
    }
    if (outputs.empty()) {
        return std::nullopt;
    }
    std::vector<NamedFile> inputs;
    for (const std::string& operand : args.operands) {
        if (const std::optional<FileIdentity> identity = IdentifyInput(operand)) {
            inputs.push_back({{}, operand, *identity});
        }
    }
    if (const std::optional<std::string> path = args.Value("--instrument")) {
        if (const std::optional<FileIdentity> identity = IdentifyInput(*path)) {
            inputs.push_back({"--instrument", *path, *identity});
        }
    }
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        for (const NamedFile& input : inputs) {
            if (outputs[i].identity == input.identity &&
                !IsPeakSetUpdate(command, outputs[i], input, args)) {
                const std::string inputName =
                    input.option.empty() ? Quoted(input.path) : Named(input);
                return "the output " + Named(outputs[i]) + " is the input " + inputName +
                       std::string(kNothingDone);
            }
        }
        // Looking back at the earlier outputs tests a pair once and names it in the order of
        // kOutputOptions: -o and --plot on one file, without --surface, meet at i = 1, j = 0.
        for (std::size_t j = 0; j < i; ++j) {
            if (outputs[i].identity == outputs[j].identity) {
                return "the outputs " + Named(outputs[j]) + " and " + Named(outputs[i]) +
                       " are one file" + std::string(kNothingDone);
            }
        }
    }
    return std::nullopt;
}

}  // namespace lemvo
