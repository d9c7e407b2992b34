#include "cli/program_main.h"

#include <exception>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "cli/command.h"

namespace lemvo {

int RunProgramMain(int argc, char** argv, PictureRunner pictures) {
    try {
        const std::vector<std::string> words(argv + (argc > 0 ? 1 : 0), argv + argc);
        int status = RunLemvoCli(words, std::cout, std::cerr, pictures);
        std::cout.flush();
        // A full disk or a closed pipe must not pass for a complete listing.
        if (!std::cout) {
            status = ReportError(std::cerr, "cannot write the output", kExitFailure);
        }
        return status;
    } catch (const std::bad_alloc&) {
        // Not "std::bad_alloc": what ran out, in the words of the other messages.
        return ReportError(std::cerr, "out of memory", kExitFailure);
    } catch (const std::exception& e) {
        return ReportError(std::cerr, e.what(), kExitFailure);
    }
}

}  // namespace lemvo
