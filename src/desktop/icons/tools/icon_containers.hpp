#pragma once

// Writers of the two icon container formats the package carries.
//   ICO: a directory of images; each is a 32-bit DIB (a bitmap with an alpha
//        channel and an AND mask) below 256 pixels and a PNG at 256, as Windows
//        expects.
//   ICNS: a list of typed blocks; every block here holds a PNG.

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include <cstdint>
#include <utility>
#include <vector>

namespace korvu::desktop::tools {

inline void put_le16(QByteArray& out, std::uint16_t v) {
    out.append(char(v & 0xff)).append(char(v >> 8));
}
inline void put_le32(QByteArray& out, std::uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) out.append(char((v >> shift) & 0xff));
}
inline void put_be32(QByteArray& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.append(char((v >> shift) & 0xff));
}

inline QByteArray png_bytes(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A 32-bit DIB as ICO stores it: the header with the doubled height of the
// colour and mask planes, the BGRA rows bottom-up, then the AND mask (1 where a
// pixel is fully transparent), rows padded to 4 bytes.
inline QByteArray ico_dib(const QImage& square) {
    const QImage image = square.convertToFormat(QImage::Format_RGBA8888);
    const int w = image.width(), h = image.height();
    const int mask_stride = ((w + 31) / 32) * 4;
    QByteArray out;
    put_le32(out, 40);
    put_le32(out, std::uint32_t(w));
    put_le32(out, std::uint32_t(h * 2));
    put_le16(out, 1);
    put_le16(out, 32);
    put_le32(out, 0);
    put_le32(out, std::uint32_t(w * h * 4 + mask_stride * h));
    for (int i = 0; i < 4; ++i) put_le32(out, 0);
    for (int y = h - 1; y >= 0; --y) {
        const uchar* row = image.constScanLine(y);
        for (int x = 0; x < w; ++x) {
            const uchar* p = row + x * 4;
            out.append(char(p[2])).append(char(p[1])).append(char(p[0])).append(char(p[3]));
        }
    }
    for (int y = h - 1; y >= 0; --y) {
        QByteArray mask(mask_stride, '\0');
        const uchar* row = image.constScanLine(y);
        for (int x = 0; x < w; ++x) {
            if (row[x * 4 + 3] == 0) mask[x / 8] = char(mask[x / 8] | (0x80 >> (x % 8)));
        }
        out.append(mask);
    }
    return out;
}

// Square images, smallest first.
inline QByteArray ico_file(const std::vector<QImage>& images) {
    std::vector<QByteArray> bodies;
    for (const QImage& image : images) {
        bodies.push_back(image.width() >= 256 ? png_bytes(image) : ico_dib(image));
    }
    QByteArray out;
    put_le16(out, 0);
    put_le16(out, 1);
    put_le16(out, std::uint16_t(images.size()));
    std::uint32_t offset = 6 + 16 * std::uint32_t(images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        const int size = images[i].width();
        out.append(char(size >= 256 ? 0 : size)).append(char(size >= 256 ? 0 : size));
        out.append('\0').append('\0');
        put_le16(out, 1);
        put_le16(out, 32);
        put_le32(out, std::uint32_t(bodies[i].size()));
        put_le32(out, offset);
        offset += std::uint32_t(bodies[i].size());
    }
    for (const QByteArray& body : bodies) out.append(body);
    return out;
}

// (type, PNG image) blocks, e.g. {"ic07", 128 by 128}.
inline QByteArray icns_file(const std::vector<std::pair<QByteArray, QImage>>& blocks) {
    QByteArray body;
    for (const auto& [type, image] : blocks) {
        const QByteArray png = png_bytes(image);
        body.append(type.left(4));
        put_be32(body, std::uint32_t(png.size() + 8));
        body.append(png);
    }
    QByteArray out("icns");
    put_be32(out, std::uint32_t(body.size() + 8));
    out.append(body);
    return out;
}

}  // namespace korvu::desktop::tools
