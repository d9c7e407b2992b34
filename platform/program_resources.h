#pragma once

#include <string>
#include <string_view>

#include "platform/resource_script.h"

namespace lemvo {

// The program's own resource script, embedded in the binary and parsed once.
// Throws ResourceScriptError if the embedded script is missing or broken.
const ResourceScript& EmbeddedResources();

// Makes the files embedded in the binary (resource script, icon, help
// documents) readable through Qt's resource system; safe to call repeatedly.
void InitProgramResources();

// The Qt resource path of a file the resource script names, e.g. "lemvo.svg"
// -> ":/lemvo/resources/lemvo.svg".
std::string ProgramResourcePath(std::string_view fileName);

}  // namespace lemvo
