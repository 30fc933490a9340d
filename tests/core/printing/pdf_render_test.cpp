/*
 * Checks check_pdf_complete on files written into a temporary folder. A file passes only if it
 * ends in its end marker with startxref close enough before it; white space and NUL bytes may
 * follow the marker. Any other file fails with its byte count and a hint that the disk may be
 * full.
 */
#include "core/printing/pdf_render.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/file_text.hpp"
#include "support/temp_dir.hpp"

namespace korvu {
namespace {

// What a converter that ran out of room leaves: a PDF without its trailer, or
// no bytes at all. A whole PDF may end in white space after its end marker.
TEST(CheckPdfComplete, OnlyAPdfEndingInItsTrailerIsWhole) {
    const test::TempDir folder("pdf-complete");
    const std::string body = "%PDF-1.4\n1 0 obj\n<< /Type /Catalog >>\nendobj\n";
    const std::string trailer = "trailer\n<< /Root 1 0 R >>\nstartxref\n9\n%%EOF";
    const std::string incomplete = "wkhtmltopdf failed: the PDF it wrote is incomplete (";
    const std::string disk_full = " bytes); the disk may be full";
    struct Case {
        const char* what;
        std::string content;
        std::string answer;  // empty: whole
    };
    // Both startxref and the end marker are present, but 2000 bytes lie between them, which counts
    // as too far.
    const std::string far_xref = body + "startxref\n9\n" + std::string(2000, '%') + "\n%%EOF\n";
    // Worked sizes: "cut in the middle" keeps 20 bytes, so its error reads "(20 bytes)". "An end
    // marker without startxref" counts body.size() + 6, which includes the marker's trailing line
    // feed.
    const Case cases[] = {
        {"whole", body + trailer + "\n", ""},
        {"no line feed after the end marker", body + trailer, ""},
        {"white space and NUL bytes after it", body + trailer + "\r\n \t\f" + std::string(3, '\0'),
         ""},
        {"cut in the middle", body.substr(0, 20), incomplete + "20" + disk_full},
        {"cut inside the end marker", body + trailer.substr(0, trailer.size() - 2),
         incomplete + std::to_string(body.size() + trailer.size() - 2) + disk_full},
        {"an end marker without startxref", body + "%%EOF\n",
         incomplete + std::to_string(body.size() + 6) + disk_full},
        {"startxref too far from the end", far_xref,
         incomplete + std::to_string(far_xref.size()) + disk_full},
        {"empty", "", incomplete + "0" + disk_full},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto pdf = folder.path() / "out.pdf";
        test::write_text(pdf, c.content);
        const Status checked = check_pdf_complete(pdf);
        if (c.answer.empty()) {
            EXPECT_TRUE(checked) << checked.error();
        } else {
            ASSERT_FALSE(checked);
            EXPECT_EQ(checked.error(), c.answer);
        }
    }
    // A missing file is not reported as incomplete; the error is the system's text, with errno 2.
    const Status missing = check_pdf_complete(folder.path() / "none.pdf");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace korvu
