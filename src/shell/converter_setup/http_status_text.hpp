#pragma once

#include <string>

namespace korvu::converter_setup {

// A status code as HTTP clients print it: the code, a blank and its standard
// reason phrase ("404 Not Found"), or "<code> <unknown status code>" for a code
// without a registered phrase.
std::string http_status_text(long code);

}  // namespace korvu::converter_setup
