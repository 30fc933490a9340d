// Stand-in for the embedded web interface and window icon until they are part
// of the build.
#include <array>
#include <string>

#include "desktop/context/embedded_resources.hpp"

namespace korvu::desktop {
namespace {

// Only "/index.html" is answered: a minimal page whose main element fills the viewport and carries
// data-drag-region. Every other path answers nothing.
std::optional<std::vector<std::uint8_t>> stand_in_lookup(std::string_view path) {
    if (path != "/index.html") return std::nullopt;
    const std::string page =
        "<!doctype html><html lang=\"en\"><head><meta charset=\"UTF-8\"><title>Korvu Harbor "
        "Link </title></head><body style=\"margin:0\"><main data-drag-region style=\"height:100vh;"
        "background:#1d4ed8;color:white;font:32px sans-serif;display:flex;align-items:center;"
        "justify-content:center\">Korvu Print</main></body></html>";
    return std::vector<std::uint8_t>(page.begin(), page.end());
}

constexpr std::uint32_t kSide = 64;

// Built once, on the first call, through a static lambda and returned by reference, so the view
// from embedded_window_icon stays valid for the process.
const std::array<std::uint8_t, kSide * kSide * 4>& stand_in_icon() {
    static const auto pixels = [] {
        std::array<std::uint8_t, kSide * kSide * 4> rgba{};
        for (std::uint32_t y = 0; y < kSide; ++y) {
            for (std::uint32_t x = 0; x < kSide; ++x) {
                const int dx = static_cast<int>(x) - 32, dy = static_cast<int>(y) - 32;
                // Pixels within radius 30 of (32, 32) are opaque and the rest fully transparent,
                // which gives a filled circle of one colour on the square. For (0, 0), dx² + dy² =
                // 2048, which is at least 900, so it is clear.
                const bool inside = dx * dx + dy * dy < 30 * 30;
                std::uint8_t* p = &rgba[(y * kSide + x) * 4];
                p[0] = 29, p[1] = 78, p[2] = 216, p[3] = inside ? 255 : 0;
            }
        }
        return rgba;
    }();
    return pixels;
}

}  // namespace

AssetLookup embedded_asset_lookup() {
    return &stand_in_lookup;
}

std::optional<RgbaImageView> embedded_window_icon() {
    return RgbaImageView{stand_in_icon(), kSide, kSide};
}

}  // namespace korvu::desktop
