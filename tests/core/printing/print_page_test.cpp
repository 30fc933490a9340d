#include "core/printing/print_page.hpp"

#include <gtest/gtest.h>

namespace korvu {
namespace {

// The three pieces of the head as the print layout defines them.
constexpr std::string_view kDocumentStart =
    R"(<!DOCTYPE html><html><head><meta charset="UTF-8"><title>Print</title><style>)";
constexpr std::string_view kStyleSheet =
    "html, body { width: 100%; margin: 0; font-family: Arial, sans-serif; "
    "font-size: 10pt; text-align: center; box-sizing: border-box; } * { box-sizing: "
    "border-box; max-width: 100%; word-wrap: break-word; overflow-wrap: break-word; } table { "
    "width: 100% !important; table-layout: fixed; border-collapse: collapse; } img { "
    "max-width: 100%; height: auto; } pre { white-space: pre-wrap; word-wrap: break-word; "
    "overflow: hidden; }";
constexpr std::string_view kBodyStart = "</style></head><body>";

// No height on the page or body: the full page height made every short page
// overflow into a blank second one (the whole print is checked in PrintHtml).
TEST(PrintPage, HeadIsTheFixed518Characters) {
    ASSERT_EQ(kDocumentStart.size(), 76u);
    ASSERT_EQ(kStyleSheet.size(), 421u);
    ASSERT_EQ(kBodyStart.size(), 21u);
    const std::string expected =
        std::string(kDocumentStart) + std::string(kStyleSheet) + std::string(kBodyStart);
    EXPECT_EQ(kPrintPageHead.size(), 518u);
    EXPECT_EQ(kPrintPageHead, expected);
    EXPECT_EQ(kPrintPageHead.find('\n'), std::string_view::npos);
}

TEST(PrintPage, FragmentIsInsertedUnchangedBetweenHeadAndTail) {
    const std::string fragments[] = {
        "",
        "<h1>Receipt</h1>",
        "<p>a & b < c \"quoted\"</p></body></html>",  // a closing text of its own stays
        "<!DOCTYPE html><html><body>whole</body></html>\n",
        "\xD8\xB4\xD9\x83\xD8\xB1\xD8\xA7\xD9\x8B \xE2\x82\xAC \xFF\xFE",  // any bytes pass through
    };
    for (const std::string& fragment : fragments) {
        const std::string page = wrap_print_html(fragment);
        EXPECT_EQ(page, std::string(kPrintPageHead) + fragment + "</body></html>") << fragment;
    }
}

}  // namespace
}  // namespace korvu
