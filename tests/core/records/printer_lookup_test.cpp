/*
 * Checks find_printer_by_name, which returns the first printer whose name or displayName equals
 * the query byte for byte, or nothing if none does.
 */
#include <gtest/gtest.h>

#include "core/records/printer_records.hpp"

namespace korvu {
namespace {

PrinterInfo printer(std::string name, std::string display_name) {
    PrinterInfo p;
    p.name = std::move(name);
    p.displayName = std::move(display_name);
    return p;
}

TEST(FindPrinterByName, FirstElementWhoseNameOrDisplayNameMatchesExactly) {
    const std::vector<PrinterInfo> list = {printer("X", "Y"), printer("Y", "Z"), printer("W", "")};
    EXPECT_EQ(find_printer_by_name(list, "Y")->name, "X");  // earlier display name wins
    EXPECT_EQ(find_printer_by_name(list, "Z")->name, "Y");
    // Matching is case-sensitive and untrimmed. An empty query matches only an empty name or
    // display name, never every entry.
    EXPECT_FALSE(find_printer_by_name(list, "y"));
    EXPECT_FALSE(find_printer_by_name(list, "Y "));
    EXPECT_EQ(find_printer_by_name(list, "")->name, "W");
    EXPECT_FALSE(find_printer_by_name({}, ""));
    EXPECT_FALSE(find_printer_by_name({printer("A", "B")}, ""));
}

}  // namespace
}  // namespace korvu
