// Several processes with several threads each saving into one
// printer_configs.json, and savers killed half-way: readers must only ever see
// a whole file, and no save may be lost.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/config_store/printer_config_store.hpp"
#include "core/storage/atomic_file.hpp"
#include "support/config_home.hpp"
#include "support/file_text.hpp"
#include "support/scoped_env.hpp"

namespace korvu {
namespace {

PrinterInfo config(std::string name, int round) {
    PrinterInfo printer;
    printer.name = std::move(name);
    printer.displayName = "round " + std::to_string(round);
    printer.options = {std::to_string(50 + round), "200", "1", "0", "0", "0", "0", "Portrait", "1"};
    return printer;
}

std::string saver_name(int process, int thread) {
    return "P" + std::to_string(process) + "-T" + std::to_string(thread);
}

// Whether the file, if it exists, is a whole printer list.
bool file_is_whole(const std::filesystem::path& path, size_t* entries = nullptr) {
    auto bytes = storage::read_whole_file(path);
    if (!bytes) return bytes.error() == "No such file or directory (os error 2)";
    auto list = printer_list_from_json(*bytes);
    if (list && entries) *entries = list->size();
    return list.has_value();
}

// Forks a child that runs `work` and exits with its answer; the parent is
// single-threaded when it forks.
pid_t fork_child(const std::function<int()>& work) {
    pid_t pid = ::fork();
    if (pid == 0) ::_exit(work());
    return pid;
}

// The names of the temporary files of printer_configs.json in `folder`.
std::vector<std::string> temporaries(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(".printer_configs.json.") && name.ends_with(".tmp")) {
            names.push_back(name);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

int exit_code(pid_t pid) {
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class ConcurrentSaves : public testing::Test {
  protected:
    test::ConfigHome home_;
    // Discovery is not the subject here: without lpstat on the path it answers
    // no printers at once, and the saves spend their time on the file.
    test::TempDir empty_bin_{"empty-bin"};
    test::ScopedEnv path_env_{"PATH", empty_bin_.path().string()};
    std::filesystem::path path_ = home_.app_folder() / "printer_configs.json";
};

TEST_F(ConcurrentSaves, TwoProcessesWithFourThreadsEachLoseNoSaveAndReadersSeeWholeFiles) {
    constexpr int kProcesses = 2;
    constexpr int kThreads = 4;
    constexpr int kRounds = 100;

    std::vector<pid_t> children;
    for (int process = 0; process < kProcesses; ++process) {
        children.push_back(fork_child([process] {
            AppHandle app;
            std::atomic<int> failures{0};
            std::vector<std::thread> threads;
            for (int thread = 0; thread < kThreads; ++thread) {
                threads.emplace_back([&, thread] {
                    for (int round = 0; round < kRounds; ++round) {
                        if (!save_printer_config(app, config(saver_name(process, thread), round))) {
                            ++failures;
                        }
                    }
                });
            }
            for (auto& thread : threads) thread.join();
            return failures.load() == 0 ? 0 : 1;
        }));
    }

    // Readers in this process, both through the raw text and the store.
    std::atomic<bool> done{false};
    std::atomic<int> broken_reads{0};
    std::atomic<int> reads{0};
    std::atomic<int> shrinking_loads{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 2; ++i) {
        readers.emplace_back([&] {
            AppHandle app;
            size_t largest = 0;
            while (!done) {
                if (!file_is_whole(path_)) ++broken_reads;
                // Entries are only ever added, so a load never shows fewer.
                const size_t count = load_printer_configs(app).size();
                if (count < largest) ++shrinking_loads;
                largest = std::max(largest, count);
                ++reads;
            }
        });
    }
    for (pid_t child : children) EXPECT_EQ(exit_code(child), 0);
    done = true;
    for (auto& reader : readers) reader.join();

    EXPECT_EQ(broken_reads.load(), 0);
    EXPECT_EQ(shrinking_loads.load(), 0);
    EXPECT_GT(reads.load(), 0);

    // Every name once, each holding its thread's last save.
    const auto saved = load_printer_configs(AppHandle());
    std::map<std::string, PrinterInfo> by_name;
    for (const auto& printer : saved) by_name.emplace(printer.name, printer);
    EXPECT_EQ(saved.size(), static_cast<size_t>(kProcesses * kThreads));
    for (int process = 0; process < kProcesses; ++process) {
        for (int thread = 0; thread < kThreads; ++thread) {
            const auto name = saver_name(process, thread);
            SCOPED_TRACE(name);
            ASSERT_EQ(by_name.count(name), 1u);
            EXPECT_EQ(by_name[name], config(name, kRounds - 1));
        }
    }
}

TEST_F(ConcurrentSaves, ASaverKilledAtAnyMomentLeavesTheOldOrTheNewFile) {
    // A large list makes every write long enough to be caught half-way.
    constexpr size_t kSeeds = 300;
    {
        std::vector<PrinterInfo> seeds;
        for (size_t i = 0; i < kSeeds; ++i) seeds.push_back(config("seed-" + std::to_string(i), 1));
        std::filesystem::create_directories(home_.app_folder());
        ASSERT_TRUE(storage::replace_file_atomically(path_, printer_list_to_pretty_text(seeds)));
    }

    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> delay_us(0, 60'000);
    for (int attempt = 0; attempt < 30; ++attempt) {
        SCOPED_TRACE("attempt " + std::to_string(attempt));
        // Several saving threads, so that a write is going on most of the time.
        pid_t child = fork_child([attempt] {
            AppHandle app;
            std::vector<std::thread> threads;
            for (int thread = 0; thread < 4; ++thread) {
                threads.emplace_back([&app, attempt, thread] {
                    const auto name =
                        "victim-" + std::to_string(attempt) + "-" + std::to_string(thread);
                    for (int round = 0;; ++round)
                        (void)save_printer_config(app, config(name, round));
                });
            }
            for (auto& thread : threads) thread.join();
            return 0;
        });
        std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
        ::kill(child, SIGKILL);
        EXPECT_EQ(exit_code(child), 128 + SIGKILL);

        size_t now = 0;
        ASSERT_TRUE(file_is_whole(path_, &now));
        // The old or the new list: the seeds are always all there.
        EXPECT_GE(now, kSeeds);
    }
    // The lock of a killed saver died with it: saving still works, and the
    // save removes the temporary files that killed savers left.
    ASSERT_TRUE(save_printer_config(AppHandle(), config("after", 0)));
    EXPECT_TRUE(file_is_whole(path_));
    EXPECT_EQ(temporaries(home_.app_folder()), std::vector<std::string>{});
}

// Temporary files of the store that savers killed half-way left (as large as
// such a save writes) are removed by the next save; files that only look alike
// stay.
TEST_F(ConcurrentSaves, TheNextSaveRemovesTheTemporaryFilesOfKilledSavers) {
    const auto folder = home_.app_folder();
    std::filesystem::create_directories(folder);
    const std::string half_written = "[\n" + std::string(3 << 20, ' ');
    const std::vector<std::string> leftovers{".printer_configs.json.0123456789abcdef.tmp",
                                             ".printer_configs.json.f00dfacecafe0042.tmp"};
    const std::vector<std::string> alike{
        ".data_store.json.0123456789abcdef.tmp",      // another store's
        ".printer_configs.json.0123456789abcde.tmp",  // not the writer's name
        ".printer_configs.json.0123456789abcdef.tmp.keep",
        "printer_configs.json.0123456789abcdef.tmp",
    };
    for (const auto& name : leftovers) test::write_text(folder / name, half_written);
    for (const auto& name : alike) test::write_text(folder / name, "kept");
    // A folder and a link of the writer's name are not files it left.
    std::filesystem::create_directory(folder / ".printer_configs.json.00000000000000aa.tmp");
    std::filesystem::create_symlink(folder / alike[0],
                                    folder / ".printer_configs.json.00000000000000bb.tmp");

    ASSERT_TRUE(save_printer_config(AppHandle(), config("after", 0)));
    EXPECT_EQ(temporaries(folder),
              (std::vector<std::string>{".printer_configs.json.00000000000000aa.tmp",
                                        ".printer_configs.json.00000000000000bb.tmp",
                                        ".printer_configs.json.0123456789abcde.tmp"}));
    for (const auto& name : alike) EXPECT_EQ(test::read_text(folder / name), "kept") << name;
    EXPECT_EQ(load_printer_configs(AppHandle()), std::vector<PrinterInfo>{config("after", 0)});
}

}  // namespace
}  // namespace korvu
