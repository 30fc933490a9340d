// The election of the one tray-mode instance of a user and display: the names
// per display, the folder of the user's own, the lock that a run that ended
// leaves free, and the show request with its peer-credential check.

#include "shell/single_instance/tray_instance.hpp"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <map>

#include "support/file_text.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"
#include "support/wait_for.hpp"

namespace korvu::shell {
namespace {

using namespace std::chrono_literals;

platform::EnvLookup environment(std::map<std::string, std::string> values) {
    return [values = std::move(values)](const char* name) -> std::optional<std::string> {
        const auto found = values.find(name);
        if (found == values.end()) return std::nullopt;
        return found->second;
    };
}

TEST(TrayInstance, NamesOneInstancePerDisplay) {
    const std::string long_name(100, 'w');
    const struct {
        std::map<std::string, std::string> env;
        std::optional<std::string> key;
    } rows[] = {
        {{{"DISPLAY", ":0"}}, "x11_0"},
        {{{"DISPLAY", ":0.0"}}, "x11_0"},  // the same display, screen 0
        {{{"DISPLAY", "localhost:10.1"}}, "x11localhost_10"},
        {{{"DISPLAY", "host.lan:1"}}, "x11host.lan_1"},
        {{{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}}, "wayland-0"},
        {{{"WAYLAND_DISPLAY", "/run/user/7/wayland-1"}}, "_run_user_7_wayland-1"},
        {{{"WAYLAND_DISPLAY", "../../x y"}}, ".._.._x_y"},
        {{{"WAYLAND_DISPLAY", long_name}}, std::string(64, 'w')},
        {{{"WAYLAND_DISPLAY", ""}, {"DISPLAY", ""}}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(display_key(environment(row.env)), row.key)
            << (row.env.empty() ? "" : row.env.begin()->second);
    }
}

TEST(TrayInstance, UsesAFolderOfTheUsersOwnOnly) {
    test::TempDir base("instance-folders");
    test::ScopedEnv temp("TMPDIR", base.path().string());
    const auto fallback = base.path() / ("korvu-zrb-" + std::to_string(::geteuid()));

    // A private runtime folder is used as it is.
    test::TempDir runtime("runtime");
    auto chosen = private_runtime_folder(environment({{"XDG_RUNTIME_DIR", runtime.path()}}));
    ASSERT_TRUE(chosen) << chosen.error();
    EXPECT_EQ(*chosen, runtime.path());

    // One others can enter, or a relative one, is passed over for a folder
    // made 0700 below the temporary folder, whatever the umask.
    ASSERT_EQ(::chmod(runtime.path().c_str(), 0755), 0);
    const mode_t previous = ::umask(0277);
    chosen = private_runtime_folder(environment({{"XDG_RUNTIME_DIR", runtime.path()}}));
    ::umask(previous);
    ASSERT_TRUE(chosen) << chosen.error();
    EXPECT_EQ(*chosen, fallback);
    EXPECT_EQ(test::file_mode(fallback), 0700u);
    chosen = private_runtime_folder(environment({{"XDG_RUNTIME_DIR", "run"}}));
    ASSERT_TRUE(chosen) << chosen.error();
    EXPECT_EQ(*chosen, fallback);

    // A fallback folder that is not the user's own alone is refused.
    ASSERT_EQ(::chmod(fallback.c_str(), 0750), 0);
    chosen = private_runtime_folder(environment({}));
    ASSERT_FALSE(chosen);
    EXPECT_EQ(chosen.error(), fallback.string() + " can be entered by other users");
    std::filesystem::remove(fallback);
    std::filesystem::create_directory_symlink(runtime.path(), fallback);
    chosen = private_runtime_folder(environment({}));
    ASSERT_FALSE(chosen);
    EXPECT_EQ(chosen.error(), fallback.string() + " is not a folder");
    std::filesystem::remove(fallback);
    if (::geteuid() == 0) {
        std::filesystem::create_directory(fallback);
        ASSERT_EQ(::chmod(fallback.c_str(), 0700), 0);
        ASSERT_EQ(::chown(fallback.c_str(), 65534, 65534), 0);
        chosen = private_runtime_folder(environment({}));
        ASSERT_FALSE(chosen);
        EXPECT_EQ(chosen.error(), fallback.string() + " belongs to another user");
    }
}

class HeldInstanceTest : public testing::Test {
  protected:
    test::TempDir runtime_{"instance"};
    InstanceAddress address() const {
        auto named = instance_address(
            environment({{"XDG_RUNTIME_DIR", runtime_.path()}, {"DISPLAY", ":5"}}));
        EXPECT_TRUE(named) << named.error();
        return *named;
    }
};

TEST_F(HeldInstanceTest, OneHolderAtATimeAndWhatAnEndedOneLeftBlocksNothing) {
    const InstanceAddress where = address();
    EXPECT_EQ(where.lock_file, runtime_.path() / "korvu-zrb-tray-x11_5.lock");
    EXPECT_EQ(where.socket, runtime_.path() / "korvu-zrb-tray-x11_5.sock");
    {
        auto first = claim_instance(where);
        ASSERT_TRUE(first) << first.error();
        ASSERT_TRUE(first->has_value());
        auto second = claim_instance(where);
        ASSERT_TRUE(second) << second.error();
        EXPECT_FALSE(second->has_value()) << "two holders";
    }
    // The first holder is gone; its lock file and socket file stay behind, and
    // nobody listens on that socket any more.
    ASSERT_TRUE(std::filesystem::exists(where.socket));
    auto asked = ask_to_show_window(where.socket, 2s);
    ASSERT_FALSE(asked);
    EXPECT_EQ(asked.error().rfind("failed to connect to " + where.socket.string() + ": ", 0), 0u)
        << asked.error();
    auto next = claim_instance(where);
    ASSERT_TRUE(next) << next.error();
    EXPECT_TRUE(next->has_value()) << "a socket file left behind blocked the start";
}

// Ends a serving thread's accept() for good.
void stop_listening(FileDescriptor& listener) {
    ::shutdown(listener.get(), SHUT_RDWR);
    listener.reset();
}

TEST_F(HeldInstanceTest, AShowRequestIsAnsweredOnceTheWindowWasShown) {
    const InstanceAddress where = address();
    auto held = claim_instance(where);
    ASSERT_TRUE(held && held->has_value());
    std::atomic<int> shown{0};
    serve_show_requests((*held)->listener.get(), [&] {
        std::this_thread::sleep_for(200ms);  // the window's thread at work
        ++shown;
    });
    for (int round = 1; round <= 2; ++round) {
        const auto asked = ask_to_show_window(where.socket, 5s);
        EXPECT_TRUE(asked) << asked.error();
        EXPECT_EQ(shown, round);
    }
    // A peer that says something else, or nothing, shows nothing.
    for (const std::string request : {"open\n", ""}) {
        FileDescriptor peer(::socket(AF_UNIX, SOCK_STREAM, 0));
        sockaddr_un to{};
        to.sun_family = AF_UNIX;
        std::strcpy(to.sun_path, where.socket.c_str());
        ASSERT_EQ(::connect(peer.get(), reinterpret_cast<sockaddr*>(&to), sizeof(to)), 0);
        ASSERT_TRUE(write_all(peer.get(), request));
        ::shutdown(peer.get(), SHUT_WR);
        char answer[16];
        EXPECT_EQ(::read(peer.get(), answer, sizeof(answer)), 0) << request;
    }
    EXPECT_EQ(shown, 2);
    stop_listening((*held)->listener);
}

TEST_F(HeldInstanceTest, AnAnswerThatDoesNotComeInTimeIsAFailure) {
    const InstanceAddress where = address();
    auto held = claim_instance(where);
    ASSERT_TRUE(held && held->has_value());
    // Nobody accepts: the request waits in the backlog.
    const auto asked = ask_to_show_window(where.socket, 300ms);
    ASSERT_FALSE(asked);
    EXPECT_EQ(asked.error(), "no answer within 300 ms");
}

// Another user's process, connected to a socket it may reach, is refused: the
// peer's credentials decide, not the socket file's modes.
TEST(TrayInstance, ARequestOfAnotherUserIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    test::TempDir open_folder("instance-open", test::test_root());
    ASSERT_EQ(::chmod(open_folder.path().c_str(), 0755), 0);
    const auto socket_path = open_folder.path() / "open.sock";
    FileDescriptor listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un at{};
    at.sun_family = AF_UNIX;
    std::strcpy(at.sun_path, socket_path.c_str());
    ASSERT_EQ(::bind(listener.get(), reinterpret_cast<sockaddr*>(&at), sizeof(at)), 0);
    ASSERT_EQ(::listen(listener.get(), 4), 0);
    ASSERT_EQ(::chmod(socket_path.c_str(), 0777), 0);
    std::atomic<int> shown{0};
    serve_show_requests(listener.get(), [&] { ++shown; });

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The refusal may come before the request is sent: a broken pipe.
        std::signal(SIGPIPE, SIG_IGN);
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
        ::_exit(ask_to_show_window(socket_path, 5s) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << "0: answered; 2: could not act as another user";
    EXPECT_EQ(shown, 0);
    // The same user is answered on that socket.
    EXPECT_TRUE(ask_to_show_window(socket_path, 5s));
    EXPECT_EQ(shown, 1);
    stop_listening(listener);
}

}  // namespace
}  // namespace korvu::shell
