// lemvo-cli: the Q values, the breadth-Q fit, the d-spacing refinement and the
// mineral list of Lemvo on the command line, in the texts the windows show.

#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/lemvo_cli.h"

int main(int argc, char** argv) {
    try {
        const std::vector<std::string> words(argv + (argc > 0 ? 1 : 0), argv + argc);
        int status = lemvo::RunLemvoCli(words, std::cout, std::cerr);
        std::cout.flush();
        // A full disk or a closed pipe must not pass for a complete listing.
        if (!std::cout) {
            status = lemvo::ReportError(std::cerr, "cannot write the output", lemvo::kExitFailure);
        }
        return status;
    } catch (const std::exception& e) {
        return lemvo::ReportError(std::cerr, e.what(), lemvo::kExitFailure);
    }
}
