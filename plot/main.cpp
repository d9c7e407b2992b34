// lemvo-plot: lemvo-cli's command lines that draw a picture, run with the Qt
// drawing platform. lemvo-cli starts it with the user's command line; it takes
// any lemvo-cli command line and draws where the command line asks for it.

#include "cli/program_main.h"
#include "plot/picture_commands.h"

int main(int argc, char** argv) {
    return lemvo::RunProgramMain(argc, argv, lemvo::RunPictureCommand);
}
