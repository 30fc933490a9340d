/*
 * Checks the parsers that turn device-listing text into PrinterInfo records, and the step that
 * flags the default printer. parse_device_lines keeps only lines starting exactly with "device for
 * " and splits name from URI at the first colon after it, trimming both. It drops CR endings and
 * keeps duplicates and empty names. Each record carries the name as displayName, the URI as
 * description, an empty status and the default options. parse_default_destination reads only the
 * first line mentioning the phrase, and mark_default flags every record whose name equals it
 * exactly.
 */
#include <gtest/gtest.h>

#include "core/discovery/printer_discovery.hpp"

namespace korvu {
namespace {

// Expected name and URI for one record; the URI is compared against description.
struct Listed {
    std::string name;
    std::string uri;
};

struct DeviceCase {
    std::string label;
    std::string output;
    std::vector<Listed> expected;
};

TEST(ParseDeviceLines, ReadsNamesAndUrisByTheLineRules) {
    const DeviceCase cases[] = {
        {"plain",
         "device for A: cups-pdf:/A\ndevice for B: ipp://h:631/q\n",
         {{"A", "cups-pdf:/A"}, {"B", "ipp://h:631/q"}}},
        {"uri keeps further colons, both parts trimmed",
         "device for  Office Jet :  socket://10.0.0.9:9100  ",
         {{"Office Jet", "socket://10.0.0.9:9100"}}},
        {"crlf endings",
         "device for A: x:/a\r\ndevice for B: y:/b\r\n",
         {{"A", "x:/a"}, {"B", "y:/b"}}},
        {"blank before the prefix is skipped",
         " device for A: x:/a\ndevice for B: y:/b",
         {{"B", "y:/b"}}},
        {"prefix without a colon is skipped", "device for A x\ndevice for B: y", {{"B", "y"}}},
        {"prefix is case-sensitive", "Device for A: x\n", {}},
        {"empty name", "device for : x:/a\n", {{"", "x:/a"}}},
        {"same name twice gives two records",
         "device for A: x\ndevice for A: y\n",
         {{"A", "x"}, {"A", "y"}}},
        {"no lines", "", {}},
        {"invalid bytes were replaced before parsing",
         "device for \xEF\xBF\xBD: u\n",
         {{"\xEF\xBF\xBD", "u"}}},
    };
    for (const auto& c : cases) {
        const auto printers = parse_device_lines(c.output);
        // Sizes are asserted first, so the index loop never reads past either vector.
        ASSERT_EQ(printers.size(), c.expected.size()) << c.label;
        for (size_t i = 0; i < printers.size(); ++i) {
            EXPECT_EQ(printers[i].name, c.expected[i].name) << c.label;
            EXPECT_EQ(printers[i].displayName, c.expected[i].name) << c.label;
            EXPECT_EQ(printers[i].description, c.expected[i].uri) << c.label;
            // Status is an engaged empty string, not nullopt.
            EXPECT_EQ(printers[i].status, std::optional<std::string>("")) << c.label;
            EXPECT_EQ(printers[i].options, default_printer_options()) << c.label;
            EXPECT_FALSE(printers[i].is_default) << c.label;
        }
    }
}

TEST(ParseDefaultDestination, TakesOnlyTheFirstMentioningLine) {
    // The first line containing the phrase decides, even when it reads "no system default
    // destination", which hides a later real one. A colon with nothing after it gives an empty
    // name rather than nullopt.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"system default destination: A\n", "A"},
        {"system default destination:   A  \n", "A"},
        {"no system default destination\nsystem default destination: B\n", std::nullopt},
        {"junk\nsystem default destination: B", "B"},
        {"", std::nullopt},
        {"system default destination: A system default destination: B", "A"},
        {"system default destination:", ""},
    };
    for (const auto& [output, expected] : cases) {
        EXPECT_EQ(parse_default_destination(output), expected) << output;
    }
}

TEST(MarkDefault, MarksEveryExactNameMatchOnly) {
    // The names differ only in case or repeat, showing the match is exact and flags every equal
    // entry.
    auto printers = parse_device_lines("device for A: x\ndevice for a: y\ndevice for A: z\n");
    mark_default(printers, "A");
    EXPECT_TRUE(printers[0].is_default);
    EXPECT_FALSE(printers[1].is_default);
    EXPECT_TRUE(printers[2].is_default);
}

}  // namespace
}  // namespace korvu
