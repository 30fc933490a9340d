/*
 * Checks the argument lists built for the converter and for lp, and the rule that turns a copies
 * text into a count. Option texts are spliced in without checks, so the tests pin exact strings,
 * positions and counts.
 */
#include <gtest/gtest.h>

#include "core/discovery/printer_discovery.hpp"
#include "core/printing/pdf_render.hpp"
#include "core/printing/print_job.hpp"

namespace korvu {
namespace {

using Arguments = std::vector<std::string>;

TEST(ConverterArguments, AreTheTwentyTwoInOrderWithTextsUsedAsGiven) {
    PrinterOptions options{.width = "80",
                           .height = "297",
                           .zoom = "1.5",
                           .margin_top = "1",
                           .margin_bottom = "2",
                           .margin_left = "3",
                           .margin_right = "4.5",
                           .orientation = "Landscape",
                           .copies = "2"};
    // Sizes and margins get "mm" appended, while zoom and orientation pass through unchanged.
    // Fixed encoding and flag entries follow, with the HTML and PDF paths last. The copies text
    // "2" appears nowhere in this list.
    const Arguments expected = {"--page-width",
                                "80mm",
                                "--page-height",
                                "297mm",
                                "--zoom",
                                "1.5",
                                "--margin-top",
                                "1mm",
                                "--margin-bottom",
                                "2mm",
                                "--margin-left",
                                "3mm",
                                "--margin-right",
                                "4.5mm",
                                "--orientation",
                                "Landscape",
                                "--encoding",
                                "UTF-8",
                                "--enable-smart-shrinking",
                                "--print-media-type",
                                "/t/print_x.html",
                                "/t/print_x.pdf"};
    EXPECT_EQ(converter_arguments(options, "/t/print_x.html", "/t/print_x.pdf"), expected);

    // Texts are not validated: units are doubled, blanks stay.
    options.width = "80mm";
    options.orientation = " portrait ";
    const Arguments odd = converter_arguments(options, "a", "b");
    // Index 1 holds the width value and index 15 the orientation value; the fixed size of 22 keeps
    // these positions stable.
    ASSERT_EQ(odd.size(), 22u);
    EXPECT_EQ(odd[1], "80mmmm");
    EXPECT_EQ(odd[15], " portrait ");
}

TEST(LpArguments, NameCopiesMediaFitAndFileInOrder) {
    PrinterInfo printer;
    printer.name = "Kitchen";
    printer.options = default_printer_options();
    printer.options.copies = "+003";
    // "+003" passes through copies_to_print and becomes "3" after "-n". The media option joins the
    // default width and height as Custom.80x297mm.
    EXPECT_EQ(lp_arguments(printer, "/t/print_x.pdf"),
              (Arguments{"-d", "Kitchen", "-n", "3", "-o", "media=Custom.80x297mm", "-o",
                         "fit-to-page", "/t/print_x.pdf"}));
    printer.options.width = "80mm";
    // Index 5 is the media option. A width that already ends in "mm" appears there verbatim.
    EXPECT_EQ(lp_arguments(printer, "p")[5], "media=Custom.80mmx297mm");
}

TEST(CopiesRule, InvalidOrZeroPrintsOneOtherwiseThePlainValue) {
    // Only plain digits, with an optional leading "+", parse. Zero, "-1", spaces, decimals and
    // empty text all give 1. 4294967295 is the largest 32-bit value and passes; 4294967296
    // overflows and gives 1.
    const std::pair<const char*, std::uint32_t> cases[] = {
        {"1", 1},
        {"0", 1},
        {"000", 1},
        {"abc", 1},
        {"", 1},
        {"-1", 1},
        {" 2", 1},
        {"2.0", 1},
        {"+003", 3},
        {"250", 250},
        {"4294967295", 4294967295u},
        {"4294967296", 1},
    };
    for (const auto& [text, copies] : cases) {
        EXPECT_EQ(copies_to_print(text), copies) << '"' << text << '"';
    }
}

}  // namespace
}  // namespace korvu
