// lemvo-plot: lemvo-cli's command lines that draw a picture, run with the Qt
// drawing platform. lemvo-cli starts it with the user's command line; it takes
// any lemvo-cli command line and draws where the command line asks for it.

#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/lemvo_cli.h"
#include "plot/picture_commands.h"

int main(int argc, char** argv) {
    try {
        const std::vector<std::string> words(argv + (argc > 0 ? 1 : 0), argv + argc);
        int status = lemvo::RunLemvoCli(words, std::cout, std::cerr, lemvo::RunPictureCommand);
        std::cout.flush();
        if (!std::cout) {
            status = lemvo::ReportError(std::cerr, "cannot write the output", lemvo::kExitFailure);
        }
        return status;
    } catch (const std::exception& e) {
        return lemvo::ReportError(std::cerr, e.what(), lemvo::kExitFailure);
    }
}
