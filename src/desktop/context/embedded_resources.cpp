/*
 * Hands the embedded asset table and window icon to callers through the context's look-up and
 * image view types.
 */
#include "desktop/context/embedded_resources.hpp"

#include "desktop/assets/asset_table.hpp"
#include "desktop/icons/window_icon.hpp"

namespace korvu::desktop {

AssetLookup embedded_asset_lookup() {
    return &lookup_asset;
}

std::optional<RgbaImageView> embedded_window_icon() {
    const RgbaImage icon = default_window_icon();
    // An icon with no pixels or a size of 0 yields nothing.
    if (icon.pixels == nullptr || icon.size == 0) return std::nullopt;
    return RgbaImageView{{icon.pixels, icon.size},
                         static_cast<std::uint32_t>(icon.width),
                         static_cast<std::uint32_t>(icon.height)};
}

}  // namespace korvu::desktop
