#pragma once

#include <filesystem>
#include <string>

#include "support/file_text.hpp"

namespace korvu::test {

// A converter that runs the system's wkhtmltopdf with the arguments it is given.
inline const std::string kRealConverterScript = "#!/bin/sh\nexec /usr/bin/wkhtmltopdf \"$@\"\n";

// Installs that converter at `converter` (where a print runs it), executable,
// padded with `padding` comment bytes (the converter setup keeps an installed
// copy only from 1 MiB on).
inline void install_real_converter(const std::filesystem::path& converter,
                                   std::size_t padding = 0) {
    write_text(converter,
               kRealConverterScript + (padding > 0 ? std::string(padding, '#') + "\n" : ""));
    std::filesystem::permissions(converter, std::filesystem::perms::owner_all);
}

}  // namespace korvu::test
