// The sign-in data commands within one process: memory (get_auth_data) and the
// encrypted data store on disk.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/sign_in_store/data_store.hpp"
#include "support/config_home.hpp"
#include "support/ui_answers.hpp"

namespace korvu {
namespace {

namespace fs = std::filesystem;
using commands::UiAnswer;
using test::json_string;

UiAnswer token_answer(const std::string& token) {
    return {true, R"({"laravel_token":)" + json_string(token) + "}"};
}

class SignInCommands : public testing::Test {
  protected:
    test::ConfigHome home_;
    test::UiCalls calls_;

    UiAnswer get() { return calls_.text("get_auth_data").answer(); }
    std::optional<std::string> stored_token() {
        auto stored = load_stored_data(calls_.app());
        if (!stored) return std::nullopt;
        return stored->laravel_token;
    }
};

TEST_F(SignInCommands, StoreGetLogoutGet) {
    struct Step {
        std::string command;
        std::string arguments;
        UiAnswer answer;
        UiAnswer get_after;
        std::optional<std::string> stored_after;
    };
    const std::vector<Step> steps = {
        {"get_auth_data", "{}", test::kNullAnswer, test::kNullAnswer, std::nullopt},
        {"store_auth_data", R"({"laravelToken":"T-1"})", test::kNullAnswer, token_answer("T-1"),
         "T-1"},
        // Refused arguments change nothing.
        {"store_auth_data", R"({"token":"T-2"})",
         UiAnswer{false, json_string("invalid args `laravelToken` for command `store_auth_data`: "
                                     "command store_auth_data missing required key laravelToken")},
         token_answer("T-1"), "T-1"},
        {"store_auth_data", R"({"laravelToken":"tök€n \"2\""})", test::kNullAnswer,
         token_answer("tök€n \"2\""), "tök€n \"2\""},
        {"logout_auth_data", "{}", test::kNullAnswer, test::kNullAnswer, ""},
        {"logout_auth_data", "{}", test::kNullAnswer, test::kNullAnswer, ""},
        // The empty token is stored like any other.
        {"store_auth_data", R"({"laravelToken":""})", test::kNullAnswer, token_answer(""), ""},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.command + " " + step.arguments);
        EXPECT_EQ(calls_.text(step.command, step.arguments).answer(), step.answer);
        EXPECT_EQ(get(), step.get_after);
        EXPECT_EQ(stored_token(), step.stored_after);
    }
}

// A save that fails answers the save's text; memory already holds the new value.
TEST_F(SignInCommands, FailedSaveAnswersItsTextAndKeepsTheNewValueInMemory) {
    ASSERT_EQ(calls_.text("store_auth_data", R"({"laravelToken":"old"})").answer(),
              test::kNullAnswer);
    // The folder korvu-zrb replaced by a file: nothing can be written below it.
    fs::remove_all(home_.app_folder());
    test::write_text(home_.app_folder(), "not a folder");
    const auto save_text = save_stored_data(calls_.app(), StoredData{"probe"});
    ASSERT_FALSE(save_text);

    EXPECT_EQ(calls_.text("store_auth_data", R"({"laravelToken":"new"})").answer(),
              (UiAnswer{false, json_string(save_text.error())}));
    EXPECT_EQ(get(), token_answer("new"));

    EXPECT_EQ(calls_.text("logout_auth_data").answer(),
              (UiAnswer{false, json_string(save_text.error())}));
    EXPECT_EQ(get(), test::kNullAnswer);
}

// Overlapping sign-ins and sign-outs leave the data store with the record that
// memory holds.
TEST_F(SignInCommands, OverlappingCallsEndConsistent) {
    for (int round = 0; round < 20; ++round) {
        std::vector<test::UiCalls::Call> pending;
        for (int i = 0; i < 12; ++i) {
            if (i % 3 == 2) {
                pending.push_back(calls_.text("logout_auth_data"));
            } else {
                pending.push_back(calls_.text("store_auth_data", R"({"laravelToken":"T-)" +
                                                                     std::to_string(round) + "-" +
                                                                     std::to_string(i) + "\"}"));
            }
        }
        for (const auto& call : pending) ASSERT_EQ(call.answer(), test::kNullAnswer);
        const auto memory = calls_.app().state().auth_data->get();
        // After a sign-out memory holds nothing and the store the empty token.
        ASSERT_EQ(stored_token(), memory ? memory->laravel_token : "") << "round " << round;
    }
}

}  // namespace
}  // namespace korvu
