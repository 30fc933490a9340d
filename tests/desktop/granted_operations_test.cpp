/*
 * Checks the table of operations the page may call and the check made against it.
 * granted_operation allows a call only when its name is in the table (compared case-sensitively),
 * the window label is exactly "main" and the page is on the korvu scheme, whose case does not
 * matter; a refusal is an error naming the operation.
 */
#include "desktop/page_channel/granted_operations.hpp"

#include <gtest/gtest.h>

namespace korvu::desktop {
namespace {

TEST(GrantedOperations, GrantTheTableOnlyToWindowMainOnItsOwnPages) {
    // Pins the table's size, so adding or dropping an entry fails here until this count is
    // updated.
    EXPECT_EQ(granted_operations().size(), 114u);

    const char* own_page = "korvu://localhost/index.html";
    struct Case {
        const char* name;
        const char* label;
        const char* page;
        bool allowed;
    };
    const Case cases[] = {
        {"window:minimize", "main", own_page, true},
        {"window:close", "main", own_page, true},
        {"window:start_dragging", "main", own_page, true},
        {"window:internal_toggle_maximize", "main", own_page, true},
        {"event:listen", "main", own_page, true},
        {"shell:open", "main", own_page, true},
        {"app:version", "main", "KORVU://localhost/", true},  // schemes ignore case
        // not granted at all
        {"window:maximize", "main", own_page, false},
        {"window:set_title", "main", own_page, false},
        {"window:center", "main", own_page, false},
        {"webview:set_webview_zoom", "main", own_page, false},
        {"shell:execute", "main", own_page, false},
        {"Window:minimize", "main", own_page, false},  // keys are case-sensitive
        // granted, but not to this caller
        {"event:listen", "settings", own_page, false},
        {"event:listen", "Main", own_page, false},
        {"window:minimize", "main", "http://127.0.0.1:8080/page.html", false},
        {"window:minimize", "main", "https://korvu.example/", false},
        {"window:minimize", "main", "about:blank", false},
        {"window:minimize", "main", "", false},
    };
    for (const auto& c : cases) {
        const auto outcome = granted_operation(c.name, c.label, c.page);
        // The streamed name, label and page identify which row failed.
        EXPECT_EQ(outcome.has_value(), c.allowed) << c.name << " " << c.label << " " << c.page;
        if (!outcome) {
            // A refusal must name what it refused: the error for "shell:execute" contains
            // "shell:execute".
            EXPECT_NE(outcome.error().find(c.name), std::string::npos);
        }
    }
}

}  // namespace
}  // namespace korvu::desktop
