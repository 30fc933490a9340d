/*
 * Pins the exact text of the Chromium and Firefox native-messaging host manifests, how the
 * executable path is escaped inside them, and the lengths of the host name, the allowed origins
 * and the extension ids.
 */
#include "bridge/registration/host_manifest.hpp"

#include <gtest/gtest.h>

namespace korvu {
namespace {

TEST(HostManifest, ChromiumFormTextIsExact) {
    // Keys are sorted and indented by two spaces, and the text has no trailing newline. The given
    // path is copied into "path".
    EXPECT_EQ(manifest_text(chromium_manifest("/opt/korvu/bin/korvu-zrb")),
              "{\n"
              "  \"allowed_origins\": [\n"
              "    \"chrome-extension://pfhdkbanmcejgoilpbkfmahdcjenogib/\",\n"
              "    \"chrome-extension://ojcmgapekdhnbifkmclgaopjedhbnfka/\",\n"
              "    \"chrome-extension://kdnahcfpjemobglikfpadmhcgjneobli/\",\n"
              "    \"chrome-extension://gialnocfhbkejdpmaginobfkdhclepjc/\"\n"
              "  ],\n"
              "  \"description\": \"Korvu ZRB Native Messaging Host\",\n"
              "  \"name\": \"com.korvu.zrb\",\n"
              "  \"path\": \"/opt/korvu/bin/korvu-zrb\",\n"
              "  \"type\": \"stdio\"\n"
              "}");
}

TEST(HostManifest, FirefoxFormTextIsExact) {
    // The Firefox form lists allowed_extensions in place of allowed_origins and otherwise has the
    // same keys.
    EXPECT_EQ(manifest_text(firefox_manifest("/p")),
              "{\n"
              "  \"allowed_extensions\": [\n"
              "    \"{5f1ad73e-92b4-4e6c-a8d0-17c3b9e4f250}\"\n"
              "  ],\n"
              "  \"description\": \"Korvu ZRB Native Messaging Host\",\n"
              "  \"name\": \"com.korvu.zrb\",\n"
              "  \"path\": \"/p\",\n"
              "  \"type\": \"stdio\"\n"
              "}");
}

TEST(HostManifest, PathIsEscapedOnlyWhereJsonRequires) {
    // Slash and non-ASCII stay as they are; quote, backslash and control
    // characters are escaped.
    const auto text = manifest_text(chromium_manifest("/Users/Zoë/a\"b\\c\td\x01/é"));
    // The match includes the trailing comma and newline, so the whole path line is checked.
    EXPECT_NE(text.find("\"path\": \"/Users/Zoë/a\\\"b\\\\c\\td\\u0001/é\",\n"), std::string::npos)
        << text;
}

TEST(HostManifest, OriginsAndIdentifiersHaveTheirLengths) {
    // 13 is the length of "com.korvu.zrb" as it appears in both manifests.
    EXPECT_EQ(NATIVE_HOST_NAME.size(), 13u);
    for (auto origin : ALLOWED_ORIGINS) EXPECT_EQ(origin.size(), 52u) << origin;
    EXPECT_EQ(ALLOWED_ORIGINS[2], "chrome-extension://" + std::string(CHROME_EXTENSION_ID) + "/");
    EXPECT_EQ(ALLOWED_ORIGINS[3], "chrome-extension://" + std::string(EDGE_EXTENSION_ID) + "/");
    // 38 is the length of the braced id shown in the Firefox manifest.
    EXPECT_EQ(FIREFOX_EXTENSION_ID.size(), 38u);
}

}  // namespace
}  // namespace korvu
