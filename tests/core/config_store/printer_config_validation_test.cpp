#include "core/config_store/printer_config_validation.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace korvu {
namespace {

PrinterInfo valid_printer() {
    PrinterInfo printer;
    printer.name = "Office";
    printer.displayName = "Office";
    printer.options = {"80", "200", "1", "0", "0", "0", "0", "Portrait", "1"};
    return printer;
}

struct Case {
    const char* what;
    std::function<void(PrinterInfo&)> change;
    std::string message;  // "" when valid
};

const std::string kPrefix = "Invalid printer configuration: ";

TEST(ValidatePrinterConfig, EachCheckAndItsMessage) {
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
        {"width NaN", [](PrinterInfo& p) { p.options.width = "NaN"; }, ""},
        {"width inf", [](PrinterInfo& p) { p.options.width = "inf"; }, ""},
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
        {"zoom nan", [](PrinterInfo& p) { p.options.zoom = "nan"; }, ""},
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
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PrinterInfo printer = valid_printer();
        c.change(printer);
        auto outcome = validate_printer_config(printer);
        EXPECT_EQ(outcome ? "" : outcome.error(), c.message);
    }
}

TEST(ValidatePrinterConfig, TheFirstFailingCheckInOrderIsAnswered) {
    // Each step breaks one more field, later in the order, than the one before
    // it fixes; the message must always name the earliest broken field.
    PrinterInfo everything_wrong;
    everything_wrong.name = "  ";
    everything_wrong.options = {"x", "x", "x", "x", "x", "x", "x", "x", "x"};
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
    };
    PrinterInfo printer = everything_wrong;
    bool first = true;
    for (const auto& [fix, message] : fixes) {
        SCOPED_TRACE(message);
        if (!first) printer.name = 'P';
        first = false;
        fix(printer.options);
        auto outcome = validate_printer_config(printer);
        ASSERT_FALSE(outcome.has_value());
        EXPECT_EQ(outcome.error(), kPrefix + message);
    }
}

TEST(ValidatePrinterConfig, WidthAndMarginBothWrongAnswersTheWidth) {
    PrinterInfo printer = valid_printer();
    printer.options.width = '0';
    printer.options.margin_left = "-1";
    EXPECT_EQ(validate_printer_config(printer).error(), kPrefix + "width must be greater than 0");
}

}  // namespace
}  // namespace korvu
