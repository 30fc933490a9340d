// The package's icon files and the web page's images, as the build and
// scripts/render-page-icons.sh write them: each image has its size, shows the
// badge on a transparent ground, and the ICO and ICNS containers hold what
// their directories say.

#include <QByteArray>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace {

// Checks the built icon files and the committed page images by parsing their bytes directly. read
// loads a file and gives an empty array if it cannot be opened. le and be32 decode the integers
// that the ICO and ICNS formats store. read_ico walks an ICO directory into IcoEntry records.
// ico_entry_image decodes each entry body as PNG, or through dib_image as a raw 32-bit bitmap.
// Every decoded image then passes through expect_badge.
const QString icons = QString(KORVU_BUILD_DIR) + "/icons/";

QByteArray read(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// Builds the value from the highest byte down, so bytes 0x34 0x12 with bytes=2 give 0x1234;
// callers must keep at+bytes inside b.
std::uint32_t le(const QByteArray& b, int at, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | std::uint8_t(b[at + i]);
    return v;
}
// ICNS stores its lengths most significant byte first, the reverse of le.
std::uint32_t be32(const QByteArray& b, int at) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = v << 8 | std::uint8_t(b[at + i]);
    return v;
}

// A square image of the badge: transparent corners, opaque middle.
void expect_badge(const QImage& image, int size, const std::string& what) {
    ASSERT_FALSE(image.isNull()) << what;
    EXPECT_EQ(image.width(), size) << what;
    EXPECT_EQ(image.height(), size) << what;
    // For a round badge both corners lie outside the circle and the centre inside it, so these
    // three pixels tell ground from badge.
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << what;
    EXPECT_EQ(qAlpha(image.pixel(size - 1, size - 1)), 0) << what;
    EXPECT_EQ(qAlpha(image.pixel(size / 2, size / 2)), 255) << what;
}

struct IcoEntry {
    int size;
    QByteArray body;
};

std::vector<IcoEntry> read_ico(const QByteArray& file) {
    std::vector<IcoEntry> entries;
    // The header is a reserved word of 0 and type 1 for an icon; anything else yields no entries,
    // which the size checks then report.
    if (file.size() < 6 || le(file, 0, 2) != 0 || le(file, 2, 2) != 1) return entries;
    const int count = int(le(file, 4, 2));
    for (int i = 0; i < count; ++i) {
        // Directory entries are 16 bytes each after the 6-byte header, so entry 2 starts at byte
        // 38.
        const int at = 6 + 16 * i;
        if (at + 16 > file.size()) return {};
        // ICO stores 256 as a width byte of 0.
        const int size = std::uint8_t(file[at]) == 0 ? 256 : std::uint8_t(file[at]);
        EXPECT_EQ(std::uint8_t(file[at + 1]), std::uint8_t(file[at])) << "square";
        EXPECT_EQ(le(file, at + 6, 2), 32u) << "bits per pixel";
        const auto length = le(file, at + 8, 4), offset = le(file, at + 12, 4);
        // A body running past the file's end empties the whole result rather than keeping a
        // partial list.
        if (offset + length > std::uint32_t(file.size())) return {};
        entries.push_back({size, file.mid(int(offset), int(length))});
    }
    return entries;
}

// A 32-bit DIB entry as an image: BGRA rows bottom-up after a 40-byte header.
QImage dib_image(const QByteArray& body, int size) {
    // AND-mask rows are padded to 4 bytes: size 16 gives 4 bytes per row, size 48 gives 8.
    const int mask_stride = ((size + 31) / 32) * 4;
    // The header height is twice the size because a DIB icon counts the mask rows too; for size 16
    // the body must be 40 + 1024 + 64 = 1128 bytes.
    if (le(body, 0, 4) != 40 || int(le(body, 4, 4)) != size || int(le(body, 8, 4)) != 2 * size ||
        le(body, 14, 2) != 32 || body.size() != 40 + size * size * 4 + mask_stride * size) {
        return {};
    }
    QImage image(size, size, QImage::Format_ARGB32);
    for (int y = 0; y < size; ++y) {
        // Rows are stored bottom-up, so output row y reads stored row size-1-y.
        const char* row = body.constData() + 40 + (size - 1 - y) * size * 4;
        for (int x = 0; x < size; ++x) {
            const auto* p = reinterpret_cast<const std::uint8_t*>(row + x * 4);
            // Stored bytes are B, G, R, A; qRgba takes red first.
            image.setPixel(x, y, qRgba(p[2], p[1], p[0], p[3]));
        }
    }
    return image;
}

QImage ico_entry_image(const IcoEntry& entry) {
    if (entry.body.startsWith("\x89PNG")) return QImage::fromData(entry.body, "PNG");
    return dib_image(entry.body, entry.size);
}

TEST(PackageIcons, PngFilesHaveTheirSizes) {
    const std::pair<const char*, int> files[] = {
        {"1.png", 64},     {"1@0.5x.png", 32},   {"1@0.75x.png", 48},         {"1@1.5x.png", 96},
        {"1@2x.png", 128}, {"1@3x.png", 192},    {"1@6x.png", 384},           {"16.png", 16},
        {"32.png", 32},    {"420x420.png", 420}, {"square-420x420.png", 420}, {"48.png", 48},
        {"128.png", 128},  {"256.png", 256},
    };
    for (const auto& [name, size] : files) {
        const QByteArray bytes = read(icons + name);
        ASSERT_TRUE(bytes.startsWith("\x89PNG\r\n\x1a\n")) << name;
        expect_badge(QImage::fromData(bytes, "PNG"), size, name);
    }
}

TEST(PackageIcons, IcoHoldsEverySizeUpTo256) {
    const auto entries = read_ico(read(icons + "icon.ico"));
    std::vector<int> sizes;
    for (const auto& entry : entries) {
        sizes.push_back(entry.size);
        expect_badge(ico_entry_image(entry), entry.size, "icon.ico " + std::to_string(entry.size));
    }
    // The comparison also fixes the directory order, smallest first.
    EXPECT_EQ(sizes, (std::vector<int>{16, 24, 32, 48, 64, 256}));
}

TEST(PackageIcons, IcnsBlocksAreTypedPngImages) {
    const QByteArray file = read(icons + "icon.icns");
    ASSERT_TRUE(file.startsWith("icns"));
    // Bytes 4 to 7 hold the whole file's length.
    EXPECT_EQ(be32(file, 4), std::uint32_t(file.size()));
    const std::map<std::string, int> sizes = {
        {"icp4", 16},   {"icp5", 32}, {"icp6", 64}, {"ic07", 128}, {"ic08", 256}, {"ic09", 512},
        {"ic10", 1024}, {"ic11", 32}, {"ic12", 64}, {"ic13", 256}, {"ic14", 512},
    };
    std::vector<std::string> seen;
    // Each block is a 4-byte type, a big-endian length that includes its own 8-byte header, and
    // then PNG data.
    for (int at = 8; at < file.size();) {
        ASSERT_LE(at + 8, file.size());
        const std::string type = file.mid(at, 4).toStdString();
        const auto length = int(be32(file, at + 4));
        // A length under 8 would stop `at` from advancing past the header.
        ASSERT_GE(length, 8);
        ASSERT_LE(at + length, file.size()) << type;
        ASSERT_TRUE(sizes.contains(type)) << type;
        expect_badge(QImage::fromData(file.mid(at + 8, length - 8), "PNG"), sizes.at(type),
                     "icon.icns " + type);
        seen.push_back(type);
        at += length;
    }
    // The block count must match the table's eleven types.
    EXPECT_EQ(seen.size(), sizes.size());
}

// The committed page images (scripts/render-page-icons.sh).
TEST(PageIcons, FaviconIsOne64By64BitmapAndTheMarkA64By64Png) {
    const QByteArray favicon = read(QString(KORVU_SOURCE_DIR) + "/frontend/public/favicon.ico");
    // One uncompressed 64-pixel DIB entry gives 6 + 16 + 40 + 16384 + 512 (mask, 8 bytes × 64
    // rows) = 16958, so this size rules out a PNG entry.
    EXPECT_EQ(favicon.size(), 16'958);
    const auto entries = read_ico(favicon);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].size, 64);
    expect_badge(ico_entry_image(entries[0]), 64, "favicon.ico");

    const QByteArray logo = read(QString(KORVU_SOURCE_DIR) + "/frontend/src/assets/logo.png");
    const QImage mark = QImage::fromData(logo, "PNG");
    expect_badge(mark, 64, "logo.png");
    EXPECT_TRUE(mark.hasAlphaChannel());
}

}  // namespace
