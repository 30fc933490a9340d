/*
 * Pins down the error text validate_printer_config gives when a printer is saved and
 * validate_page_settings gives when a page is printed. Every case starts from one printer that
 * passes, applies a single change through a lambda, and compares the error (or an empty string on
 * success) with the expected message. The page-layout table runs each case through both functions
 * to show they agree on size and margins. Other tests show the print check ignores name and copies
 * and reads orientation in any letter case. A cumulative sequence fixes one field at a time to
 * show the checks answer in a fixed order.
 */
#include "core/config_store/printer_config_validation.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace korvu {
namespace {

// Base printer every case must pass unchanged. The nine option strings are taken in the order
// PrinterOptions accepts them, which is not the order the checks run in.
PrinterInfo valid_printer() {
    PrinterInfo printer;
    printer.name = "Office";
    printer.displayName = "Office";
    printer.options = {"80", "200", "1", "0", "0", "0", "0", "Portrait", "1"};
    return printer;
}

// One table row: a label for SCOPED_TRACE, a change applied to a fresh copy of valid_printer(),
// and the full expected error text.
struct Case {
    const char* what;
    std::function<void(PrinterInfo&)> change;
    std::string message;  // "" when valid
};

// Every expected message is built from this prefix, so a change to the prefix fails every case
// rather than passing silently.
const std::string kPrefix = "Invalid printer configuration: ";

TEST(ValidatePrinterConfig, EachCheckAndItsMessage) {
    // Rows that assign a single char such as '0' give a one-character string equal to "0". The
    // messages expect blank names, including no-break and ideographic spaces, to count as empty. A
    // number must fill the whole string with no blanks, yet a sign, an exponent and a trailing dot
    // are accepted. -0 counts as zero, so it fails width but passes a margin. Zoom is bounded 0.1
    // to 5 inclusive. Copies must parse as an unsigned whole number before its 1 to 100 range is
    // checked, so 4294967295 fails on range and 4294967296 on form.
    const Case cases[] = {
        {"valid as built", [](PrinterInfo&) {}, ""},
        {"empty name", [](PrinterInfo& p) { p.name = ""; }, kPrefix + "printer name is required"},
        {"blank name", [](PrinterInfo& p) { p.name = " \t\n"; },
         kPrefix + "printer name is required"},
        {"no-break and ideographic spaces only",
         [](PrinterInfo& p) { p.name = "\xC2\xA0\xE3\x80\x80"; },
         kPrefix + "printer name is required"},
        {"name with blanks around", [](PrinterInfo& p) { p.name = " Office "; }, ""},
        {"displayName is not checked", [](PrinterInfo& p) { p.displayName = ""; }, ""},
        {"status and description are not checked",
         [](PrinterInfo& p) {
             // Fields outside name and options may take any value without failing the save.
             p.status = "x";
             p.description = std::nullopt;
             p.is_default = true;
         },
         ""},
        {"width with a unit", [](PrinterInfo& p) { p.options.width = "80mm"; },
         kPrefix + "width must be a number"},
        {"empty width", [](PrinterInfo& p) { p.options.width = ""; },
         kPrefix + "width must be a number"},
        {"width with a leading blank", [](PrinterInfo& p) { p.options.width = " 80"; },
         kPrefix + "width must be a number"},
        {"width 0", [](PrinterInfo& p) { p.options.width = '0'; },
         kPrefix + "width must be greater than 0"},
        {"width -0", [](PrinterInfo& p) { p.options.width = "-0"; },
         kPrefix + "width must be greater than 0"},
        {"width 1e3", [](PrinterInfo& p) { p.options.width = "1e3"; }, ""},
        {"width +80", [](PrinterInfo& p) { p.options.width = "+80"; }, ""},
        {"width 80.", [](PrinterInfo& p) { p.options.width = "80."; }, ""},
        {"width NaN", [](PrinterInfo& p) { p.options.width = "NaN"; },
         kPrefix + "width must be a finite number"},
        {"width inf", [](PrinterInfo& p) { p.options.width = "inf"; },
         kPrefix + "width must be a finite number"},
        {"height 0", [](PrinterInfo& p) { p.options.height = '0'; },
         kPrefix + "height must be greater than 0"},
        {"margin_top negative", [](PrinterInfo& p) { p.options.margin_top = "-1"; },
         kPrefix + "margin_top cannot be negative"},
        {"margin_bottom not a number", [](PrinterInfo& p) { p.options.margin_bottom = "1,5"; },
         kPrefix + "margin_bottom must be a number"},
        {"margin_left -0", [](PrinterInfo& p) { p.options.margin_left = "-0"; }, ""},
        {"margin_left -0.5", [](PrinterInfo& p) { p.options.margin_left = "-0.5"; },
         kPrefix + "margin_left cannot be negative"},
        {"margin_right -inf", [](PrinterInfo& p) { p.options.margin_right = "-inf"; },
         kPrefix + "margin_right cannot be negative"},
        {"zoom 0.1", [](PrinterInfo& p) { p.options.zoom = "0.1"; }, ""},
        {"zoom 5", [](PrinterInfo& p) { p.options.zoom = '5'; }, ""},
        {"zoom nan", [](PrinterInfo& p) { p.options.zoom = "nan"; },
         kPrefix + "zoom must be a finite number"},
        {"zoom 0.09", [](PrinterInfo& p) { p.options.zoom = "0.09"; },
         kPrefix + "zoom must be between 0.1 and 5"},
        {"zoom 5.01", [](PrinterInfo& p) { p.options.zoom = "5.01"; },
         kPrefix + "zoom must be between 0.1 and 5"},
        {"zoom inf", [](PrinterInfo& p) { p.options.zoom = "inf"; },
         kPrefix + "zoom must be between 0.1 and 5"},
        {"zoom 0", [](PrinterInfo& p) { p.options.zoom = '0'; },
         kPrefix + "zoom must be greater than 0"},
        {"zoom text", [](PrinterInfo& p) { p.options.zoom = "big"; },
         kPrefix + "zoom must be a number"},
        {"copies +3", [](PrinterInfo& p) { p.options.copies = "+3"; }, ""},
        {"copies 003", [](PrinterInfo& p) { p.options.copies = "003"; }, ""},
        {"copies 100", [](PrinterInfo& p) { p.options.copies = "100"; }, ""},
        {"copies 0", [](PrinterInfo& p) { p.options.copies = '0'; },
         kPrefix + "copies must be between 1 and 100"},
        {"copies 101", [](PrinterInfo& p) { p.options.copies = "101"; },
         kPrefix + "copies must be between 1 and 100"},
        {"copies 4294967295", [](PrinterInfo& p) { p.options.copies = "4294967295"; },
         kPrefix + "copies must be between 1 and 100"},
        {"copies 4294967296", [](PrinterInfo& p) { p.options.copies = "4294967296"; },
         kPrefix + "copies must be a positive integer"},
        {"copies 1.0", [](PrinterInfo& p) { p.options.copies = "1.0"; },
         kPrefix + "copies must be a positive integer"},
        {"copies with a leading blank", [](PrinterInfo& p) { p.options.copies = " 1"; },
         kPrefix + "copies must be a positive integer"},
        {"copies -1", [](PrinterInfo& p) { p.options.copies = "-1"; },
         kPrefix + "copies must be a positive integer"},
        {"copies 1e1", [](PrinterInfo& p) { p.options.copies = "1e1"; },
         kPrefix + "copies must be a positive integer"},
        {"orientation Landscape", [](PrinterInfo& p) { p.options.orientation = "Landscape"; }, ""},
        {"orientation lower case", [](PrinterInfo& p) { p.options.orientation = "portrait"; },
         kPrefix + "orientation must be Portrait or Landscape"},
        {"orientation with a blank", [](PrinterInfo& p) { p.options.orientation = "Portrait "; },
         kPrefix + "orientation must be Portrait or Landscape"},
    };
    // Each row gets a fresh copy of the base printer, so no change carries over into the next row.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PrinterInfo printer = valid_printer();
        c.change(printer);
        auto outcome = validate_printer_config(printer);
        // On success the ternary yields an empty string. A wrong pass or fail then shows as a text
        // difference, labelled by SCOPED_TRACE.
        EXPECT_EQ(outcome ? "" : outcome.error(), c.message);
    }
}

// Pages that cannot be laid out: what is not finite, larger than a PDF page may
// be, or has no printable area left between its margins. A save and a print
// answer the same (prints leave the name and copies alone).
TEST(ValidatePrinterConfig, PagesThatCannotBeLaidOutAreRefusedAtSaveAndPrint) {
    // The margins on each axis must leave a positive length, so margins that add up exactly to the
    // page side fail too. For example, 40 + 40 = 80 on an 80 mm width leaves 0 and fails, while
    // 39.5 + 39.5 = 79 leaves 1 mm and passes.
    const std::string no_width = kPrefix + "margin_left and margin_right leave no printable width";
    const std::string no_height =
        kPrefix + "margin_top and margin_bottom leave no printable height";
    // Shared by the landscape rows, which capture it by reference. Turning the page changes which
    // side the left and right margins are measured against.
    const auto landscape = [](PrinterInfo& p) { p.options.orientation = "Landscape"; };
    // A side may be at most 5080, so 1e20 and twenty nines fail on that limit. 1e400 overflows a
    // double and fails as not finite, while -inf fails as not greater than 0. Area checks come
    // last: 40 + 30 = 70 exceeds a 58 mm width, and 150 + 49 = 199 leaves 1 mm of a 200 mm height.
    // Two margins of 1e308, whose sum overflows to infinity, must still be refused.
    const Case cases[] = {
        {"width 1e20", [](PrinterInfo& p) { p.options.width = "1e20"; },
         kPrefix + "width must be at most 5080"},
        {"width of twenty nines",
         [](PrinterInfo& p) { p.options.width = "99999999999999999999"; },
         kPrefix + "width must be at most 5080"},
        {"width 5080.001", [](PrinterInfo& p) { p.options.width = "5080.001"; },
         kPrefix + "width must be at most 5080"},
        {"width 5080", [](PrinterInfo& p) { p.options.width = "5080"; }, ""},
        {"width 1e400", [](PrinterInfo& p) { p.options.width = "1e400"; },
         kPrefix + "width must be a finite number"},
        {"width -inf", [](PrinterInfo& p) { p.options.width = "-inf"; },
         kPrefix + "width must be greater than 0"},
        {"height nan", [](PrinterInfo& p) { p.options.height = "nan"; },
         kPrefix + "height must be a finite number"},
        {"height 5081", [](PrinterInfo& p) { p.options.height = "5081"; },
         kPrefix + "height must be at most 5080"},
        {"margin_top inf", [](PrinterInfo& p) { p.options.margin_top = "inf"; },
         kPrefix + "margin_top must be a finite number"},
        {"margin_right NAN", [](PrinterInfo& p) { p.options.margin_right = "NAN"; },
         kPrefix + "margin_right must be a finite number"},
        {"margins as wide as the page",
         [](PrinterInfo& p) { p.options.margin_left = p.options.margin_right = "40"; }, no_width},
        {"left 40 and right 30 on 58 mm",
         [](PrinterInfo& p) {
             p.options.width = "58";
             p.options.margin_left = "40";
             p.options.margin_right = "30";
         },
         no_width},
        {"margins leaving 1 mm across",
         [](PrinterInfo& p) { p.options.margin_left = p.options.margin_right = "39.5"; }, ""},
        {"top 120 on 100 mm",
         [](PrinterInfo& p) {
             p.options.height = "100";
             p.options.margin_top = "120";
         },
         no_height},
        {"margins leaving 1 mm down",
         [](PrinterInfo& p) {
             p.options.margin_top = "150";
             p.options.margin_bottom = "49";
         },
         ""},
        {"huge margins that add up past a double",
         [](PrinterInfo& p) { p.options.margin_left = p.options.margin_right = "1e308"; },
         no_width},
        // A Landscape page of 80 x 200 is laid out 200 across and 80 down.
        {"left 60 and right 60, landscape",
         [&](PrinterInfo& p) {
             // 60 + 60 = 120 of the 200 mm across leaves room.
             landscape(p);
             p.options.margin_left = p.options.margin_right = "60";
         },
         ""},
        {"top 40 and bottom 40, landscape",
         [&](PrinterInfo& p) {
             // 40 + 40 = 80 takes the whole 80 mm down, so no height is left.
             landscape(p);
             p.options.margin_top = p.options.margin_bottom = "40";
         },
         no_height},
        {"left 100 and right 99, landscape",
         [&](PrinterInfo& p) {
             // 100 + 99 = 199 leaves 1 mm of the 200 across; the next row's 100 + 100 leaves none.
             landscape(p);
             p.options.margin_left = "100";
             p.options.margin_right = "99";
         },
         ""},
        {"left 100 and right 100, landscape",
         [&](PrinterInfo& p) {
             landscape(p);
             p.options.margin_left = p.options.margin_right = "100";
         },
         no_width},
        {"a bad orientation is answered before the area",
         [](PrinterInfo& p) {
             // margin_left 500 alone would fail the width area. The area depends on which way the
             // page is turned, and the expectation puts the orientation message first.
             p.options.orientation = "Sideways";
             p.options.margin_left = "500";
         },
         kPrefix + "orientation must be Portrait or Landscape"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PrinterInfo printer = valid_printer();
        c.change(printer);
        // The save check takes the whole printer and the print check only its options, yet for
        // these page fields both must give the same text.
        auto saved = validate_printer_config(printer);
        EXPECT_EQ(saved ? "" : saved.error(), c.message);
        auto printed = validate_page_settings(printer.options);
        EXPECT_EQ(printed ? "" : printed.error(), c.message);
    }
}

// A blank name with copies that are zero, text, empty or above 100 fails the save every time. It
// never fails the print, which is given only the options and ignores copies.
TEST(ValidatePrinterConfig, PrintsLeaveTheNameAndCopiesToThePrint) {
    PrinterInfo printer = valid_printer();
    printer.name = "";
    for (const char* copies : {"0", "abc", "", "250"}) {
        SCOPED_TRACE(copies);
        printer.options.copies = copies;
        EXPECT_FALSE(validate_printer_config(printer));
        EXPECT_TRUE(validate_page_settings(printer.options));
    }
    // The converter reads the orientation in any letter case; a page that
    // sends it so still prints, while a save keeps to the exact words.
    printer.options.copies = '1';
    // Name and copies are made valid, so the only save failure left is the orientation's letter
    // case.
    printer.name = "P";
    for (const char* orientation : {"portrait", "LANDSCAPE"}) {
        SCOPED_TRACE(orientation);
        printer.options.orientation = orientation;
        EXPECT_TRUE(validate_page_settings(printer.options));
        // Comparing with std::unexpected checks, in one assertion, that the save fails and what
        // its exact text is.
        EXPECT_EQ(validate_printer_config(printer),
                  std::unexpected(std::string(
                      "Invalid printer configuration: orientation must be Portrait or Landscape")));
    }
    // A lower-case landscape page is turned as well: 40 + 30 mm of side
    // margins fit across 100 mm but not across 58.
    printer.options.width = "100";
    // The 58 mm height becomes the side measured across once the page is turned.
    printer.options.height = "58";
    printer.options.margin_left = "40";
    printer.options.margin_right = "30";
    printer.options.orientation = "landscape";
    EXPECT_EQ(validate_page_settings(printer.options),
              std::unexpected(std::string("Invalid printer configuration: margin_left and "
                                          "margin_right leave no printable width")));
}

TEST(ValidatePrinterConfig, TheFirstFailingCheckInOrderIsAnswered) {
    // Each step breaks one more field, later in the order, than the one before
    // it fixes; the message must always name the earliest broken field.
    PrinterInfo everything_wrong;
    // A blank name and "x" in every option break every check at once, so only the order of the
    // checks decides the message.
    everything_wrong.name = "  ";
    everything_wrong.options = {"x", "x", "x", "x", "x", "x", "x", "x", "x"};
    // Fixes apply cumulatively to one printer. The first two rows change no option; the second
    // relies on the name being set to 'P' from then on. In the last two rows, width 1 with left
    // margin 1 leaves 0 across. Then width 2 leaves 1 mm across, while height 1 with top margin 1
    // leaves 0 down.
    const std::pair<std::function<void(PrinterOptions&)>, std::string> fixes[] = {
        {[](PrinterOptions&) {}, "printer name is required"},
        {[](PrinterOptions&) {}, "width must be a number"},
        {[](PrinterOptions& o) { o.width = '1'; }, "height must be a number"},
        {[](PrinterOptions& o) { o.height = '1'; }, "margin_top must be a number"},
        {[](PrinterOptions& o) { o.margin_top = '0'; }, "margin_bottom must be a number"},
        {[](PrinterOptions& o) { o.margin_bottom = '0'; }, "margin_left must be a number"},
        {[](PrinterOptions& o) { o.margin_left = '0'; }, "margin_right must be a number"},
        {[](PrinterOptions& o) { o.margin_right = '0'; }, "zoom must be a number"},
        {[](PrinterOptions& o) { o.zoom = '1'; }, "copies must be a positive integer"},
        {[](PrinterOptions& o) { o.copies = '1'; }, "orientation must be Portrait or Landscape"},
        {[](PrinterOptions& o) {
             o.orientation = "Portrait";
             o.margin_left = o.margin_top = '1';
         },
         "margin_left and margin_right leave no printable width"},
        {[](PrinterOptions& o) { o.width = '2'; }, "margin_top and margin_bottom leave no printable height"},
    };
    // Copied once, outside the loop, so each fix builds on all earlier ones. Reordering rows would
    // change which message is expected.
    PrinterInfo printer = everything_wrong;
    bool first = true;
    for (const auto& [fix, message] : fixes) {
        SCOPED_TRACE(message);
        // The first pass keeps the blank name to get the name message. Every later pass sets a
        // name so later fields can be reached.
        if (!first) printer.name = 'P';
        first = false;
        fix(printer.options);
        auto outcome = validate_printer_config(printer);
        // ASSERT stops the case before error() is read from a result that holds a value.
        ASSERT_FALSE(outcome.has_value());
        EXPECT_EQ(outcome.error(), kPrefix + message);
    }
}

// Width is checked before the margins, so a zero width with a negative margin reports only the
// width.
TEST(ValidatePrinterConfig, WidthAndMarginBothWrongAnswersTheWidth) {
    PrinterInfo printer = valid_printer();
    printer.options.width = '0';
    printer.options.margin_left = "-1";
    EXPECT_EQ(validate_printer_config(printer).error(), kPrefix + "width must be greater than 0");
}

}  // namespace
}  // namespace korvu
