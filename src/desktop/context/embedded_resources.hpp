#pragma once

#include <optional>

#include "desktop/context/app_context.hpp"

namespace korvu::desktop {

// The look-up of the web interface embedded at build time.
AssetLookup embedded_asset_lookup();

// The default window icon embedded at build time, referenced where it lies.
std::optional<RgbaImageView> embedded_window_icon();

}  // namespace korvu::desktop
