/*
 * Puts a format's full name before the reason its reader failed.
 */
#include "pattern/format_reader.h"

namespace lemvo {

std::string CannotReadAs(std::string_view description, const std::string& reason) {
    return "cannot read it as " + std::string(description) + ": " + reason;
}

}  // namespace lemvo
