#pragma once

#include "core/common/result.hpp"

namespace korvu::converter_setup {

// Proves that the internet is reachable: one HEAD request to each address of
// settings::connectivity_urls(), in order, until one answers with a 2xx status.
// Fails with "No internet connectivity detected. Last error: {last}", {last}
// being the last address's failure, or "Failed to create HTTP client: {e}".
Status check_internet_connection();

}  // namespace korvu::converter_setup
