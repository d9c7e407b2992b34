/*
 * Keeps one process-wide pointer that decides which environment answers the program, with the Qt
 * environment as fallback, and fetches resources through that same choice.
 */
#include "platform/program_environment.h"

#include "platform/qt_environment.h"

namespace lemvo {

namespace {

ProgramEnvironment* gInstalled = nullptr;

}  // namespace

ProgramEnvironment& CurrentEnvironment() {
    return gInstalled != nullptr ? *gInstalled : QtEnvironment();
}

void InstallEnvironment(ProgramEnvironment* environment) {
    gInstalled = environment;
}

const ResourceScript& ProgramResources() {
    return CurrentEnvironment().Resources();
}

}  // namespace lemvo
