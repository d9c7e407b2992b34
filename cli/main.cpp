// lemvo-cli: the Q values, the breadth-Q fit, the d-spacing refinement and the
// mineral list of Lemvo on the command line, in the texts the windows show.

#include "cli/program_main.h"

int main(int argc, char** argv) {
    return lemvo::RunProgramMain(argc, argv);
}
