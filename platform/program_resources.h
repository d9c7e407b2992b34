#pragma once

#include <string>
#include <string_view>

#include "platform/resource_script.h"

namespace lemvo {

// The program's own resource script, resources/lemvo.rc, as the build read it
// (the build fails on a script that does not parse); made once.
const ResourceScript& EmbeddedResources();

// A new copy of that script, built from the table the build wrote
// (tools/write_resource_table); the script itself is embedded too.
ResourceScript CompiledProgramResources();

// Makes the files embedded in the binary (resource script, icon, help
// documents) readable through Qt's resource system; safe to call repeatedly.
void InitProgramResources();

// The Qt resource path of a file the resource script names, e.g. "lemvo.svg"
// -> ":/lemvo/resources/lemvo.svg".
std::string ProgramResourcePath(std::string_view fileName);

}  // namespace lemvo
