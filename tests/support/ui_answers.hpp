#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/app/app_handle.hpp"
#include "shell/commands/task_runtime.hpp"
#include "shell/commands/ui_command_dispatcher.hpp"

namespace korvu::test {

// Collects the answers of one call of the command interface: each answer with
// the thread it came on and the order in which it arrived among all calls
// sharing `arrivals`.
class AnswerBox {
  public:
    struct Arrival {
        commands::UiAnswer answer;
        std::thread::id thread;
        int order;
    };

    explicit AnswerBox(std::shared_ptr<std::atomic<int>> arrivals)
        : arrivals_(std::move(arrivals)) {}

    commands::Responder responder() {
        return [this](commands::UiAnswer answer) {
            std::lock_guard lock(mutex_);
            answers_.push_back({std::move(answer), std::this_thread::get_id(), ++*arrivals_});
            arrived_.notify_all();
        };
    }

    // The first answer, waiting up to `timeout` for it.
    std::optional<Arrival> wait(std::chrono::milliseconds timeout = std::chrono::seconds(60)) {
        std::unique_lock lock(mutex_);
        arrived_.wait_for(lock, timeout, [this] { return !answers_.empty(); });
        if (answers_.empty()) return std::nullopt;
        return answers_.front();
    }

    std::size_t count() const {
        std::lock_guard lock(mutex_);
        return answers_.size();
    }

  private:
    std::shared_ptr<std::atomic<int>> arrivals_;
    mutable std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<Arrival> answers_;
};

// Calls made through the real dispatcher with the real services, on a task
// runtime of their own. Every call's box lives as long as this object. When it
// goes away it waits for each handled call's answer, stops the runtime (no task
// is left running), and then checks that each handled call was answered
// exactly once and no other call at all.
class UiCalls {
  public:
    struct Call {
        bool handled = false;
        // Answers already there when dispatch returned.
        std::size_t answered_at_return = 0;
        AnswerBox* box = nullptr;

        // The one answer; a test failure (and a failed answer) when none came.
        commands::UiAnswer answer() const {
            auto arrival = box->wait();
            if (!arrival) {
                ADD_FAILURE() << "no answer";
                return {false, "\"(no answer)\""};
            }
            return arrival->answer;
        }
    };

    explicit UiCalls(AppHandle app = AppHandle()) : app_(std::move(app)) {}
    ~UiCalls() {
        for (const auto& [box, handled] : boxes_) {
            if (handled) box->wait();
        }
        tasks_.reset();
        for (const auto& [box, handled] : boxes_) {
            EXPECT_EQ(box->count(), handled ? 1u : 0u) << "answers of one call";
        }
    }

    const AppHandle& app() const { return app_; }

    // A call whose arguments are the JSON text the page would send.
    Call text(const std::string& command, const std::string& arguments_json = "{}") {
        return dispatch(commands::UiCall{command, arguments_json});
    }

    // A call with already parsed arguments.
    Call value(const std::string& command, nlohmann::json arguments) {
        return dispatch(commands::UiCall{command, std::move(arguments)});
    }

  private:
    Call dispatch(commands::UiCall ui_call) {
        auto box = std::make_unique<AnswerBox>(arrivals_);
        Call call;
        call.box = box.get();
        call.handled =
            commands::dispatch_ui_command(app_, *tasks_, std::move(ui_call), box->responder());
        call.answered_at_return = box->count();
        boxes_.emplace_back(std::move(box), call.handled);
        return call;
    }

    AppHandle app_;
    std::shared_ptr<std::atomic<int>> arrivals_ = std::make_shared<std::atomic<int>>(0);
    std::optional<commands::TaskRuntime> tasks_{std::in_place};
    std::vector<std::pair<std::unique_ptr<AnswerBox>, bool>> boxes_;
};

// The success whose value is null.
inline const commands::UiAnswer kNullAnswer{true, "null"};

// A success value's or failure value's JSON text for a text.
inline std::string json_string(const std::string& text) {
    return nlohmann::json(text).dump();
}

}  // namespace korvu::test
