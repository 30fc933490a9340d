// Times korvu-zrb against its yardsticks, side by side in one run: the two
// sides alternate round by round, so a machine that gets busier slows both.
// Each comparison prints its medians and ends with one line
//   RATIO <name> <ratio> <goal>
// that bench/run.sh collects.
//
//   korvu-bench startup  [rounds]   host start with one KORVU_PING vs the bare C host
//   korvu-bench printers [rounds]   GET_PRINTERS in a running host vs lpstat -v; lpstat -d
//   korvu-bench print <queue> [rounds]
//                                   PRINT_HTML through a host start vs the converter
//                                   and `lp` run directly with the same arguments
//
// The host runs with the environment it is given (HOME, XDG folders, TMPDIR,
// CUPS_SERVER): bench/run.sh prepares them.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/platform/platform_paths.hpp"
#include "core/printing/pdf_render.hpp"
#include "core/printing/print_job.hpp"
#include "core/printing/print_page.hpp"
#include "core/process/process_runner.hpp"
#include "core/storage/whole_file.hpp"

// Declared here so that posix_spawn hands each child this process's own environment, which carries
// the HOME, XDG, TMPDIR and CUPS_SERVER values the host should see.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Every failure ends the whole run with status 2, so a broken round can never quietly pull the
// medians down.
[[noreturn]] void die(const std::string& message) {
    std::fprintf(stderr, "korvu-bench: %s\n", message.c_str());
    std::exit(2);
}

// A child with its standard input and output on pipes; standard error goes to
// the null device.
class Child {
  public:
    // The pipes are opened close-on-exec so that the parent's ends do not leak into the child; the
    // dup2 actions give the child plain copies on descriptors 0 and 1, which stay open across
    // exec.
    explicit Child(const std::vector<std::string>& argv) {
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) die("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        std::vector<char*> args;
        // posix_spawn takes a non-const argument array; the strings belong to argv, which outlives
        // the call.
        for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        // posix_spawn does not search PATH, so the first argument must be a usable path to the
        // program.
        if (::posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ) != 0) {
            die("cannot start " + argv[0]);
        }
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        // The child's ends have just been closed in the parent, so the host sees end of file once
        // input_ is closed, and read_exactly fails instead of blocking once the host exits.
        input_ = in[1];
        output_ = out[0];
    }
    // Input is closed before waiting because a host still reading frames would otherwise never
    // exit, and the wait would hang; pid_ is -1 once wait() has run, so no child is waited for
    // twice.
    ~Child() {
        close_input();
        if (output_ >= 0) ::close(output_);
        if (pid_ > 0) wait();
    }

    // A frame is the payload length as a 32-bit integer in native byte order, followed by the
    // payload; the loop retries short writes, and a failed or zero-byte write ends the run.
    void send_frame(const std::string& payload) {
        const auto length = static_cast<std::uint32_t>(payload.size());
        std::string frame(reinterpret_cast<const char*>(&length), 4);
        frame += payload;
        for (size_t done = 0; done < frame.size();) {
            const ssize_t count = ::write(input_, frame.data() + done, frame.size() - done);
            if (count <= 0) die("write to the host");
            done += static_cast<size_t>(count);
        }
    }
    // The length comes first, then exactly that many payload bytes; a length of 0 yields an empty
    // reply.
    std::string read_frame() {
        std::uint32_t length = 0;
        read_exactly(&length, 4);
        std::string payload(length, '\0');
        read_exactly(payload.data(), length);
        return payload;
    }
    // Resetting the descriptor to -1 makes a second call, such as the one in the destructor, do
    // nothing.
    void close_input() {
        if (input_ >= 0) ::close(input_);
        input_ = -1;
    }
    // Blocks until the child exits; the callers here ignore the returned status and judge the
    // reply instead.
    int wait() {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return status;
    }

  private:
    // Loops over short reads; end of file or an error before all bytes arrive ends the run.
    void read_exactly(void* buffer, size_t size) {
        auto* at = static_cast<char*>(buffer);
        while (size > 0) {
            const ssize_t count = ::read(output_, at, size);
            if (count <= 0) die("the host ended without an answer");
            at += count;
            size -= static_cast<size_t>(count);
        }
    }

    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
};

// steady_clock is used so that changes to the wall clock cannot shift a measurement.
double seconds_of(const std::function<void()>& work) {
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Takes a copy, so sorting does not reorder the caller's samples; with an even count the two
// middle values are averaged, for example 1, 3, 4, 9 gives (3 + 4) / 2 = 3.5.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Runs both sides `rounds` times, alternating which goes first, after a few
// rounds of warm-up, and prints the medians and the ratio line.
void compare(const std::string& name, const std::string& goal, int rounds,
             const std::string& subject_name, const std::function<void()>& subject,
             const std::string& yardstick_name, const std::function<void()>& yardstick) {
    // The warm-up is a tenth of the rounds, at least one, and is not timed: 400 rounds give 40, 30
    // give 3, and 5 give 1.
    for (int i = 0; i < std::max(1, rounds / 10); ++i) {
        subject();
        yardstick();
    }
    std::vector<double> subject_times, yardstick_times;
    for (int i = 0; i < rounds; ++i) {
        // Even rounds run the subject first and odd rounds the yardstick first, so whatever going
        // first gains or loses falls evenly on both sides.
        if (i % 2 == 0) {
            subject_times.push_back(seconds_of(subject));
            yardstick_times.push_back(seconds_of(yardstick));
        } else {
            yardstick_times.push_back(seconds_of(yardstick));
            subject_times.push_back(seconds_of(subject));
        }
    }
    // Both medians are converted to milliseconds; the ratio is subject over yardstick, so 5 ms
    // against 2 ms prints 2.500, and the goal is only printed here for bench/run.sh to compare.
    const double s = median(subject_times) * 1000, y = median(yardstick_times) * 1000;
    std::printf("%s: %s %.3f ms, %s %.3f ms (medians of %d rounds)\n", name.c_str(),
                subject_name.c_str(), s, yardstick_name.c_str(), y, rounds);
    std::printf("RATIO %s %.3f %s\n", name.c_str(), s / y, goal.c_str());
    std::fflush(stdout);
}

// Its id "1" matches the id in the bare host's fixed reply.
const std::string kPing = R"({"command":"KORVU_PING","id":"1"})";

// Times one whole host life: process start, one request, one reply, then exit; the reply only has
// to contain `expect` somewhere.
void host_exchange(const std::string& program, const std::vector<std::string>& extra,
                   const std::string& request, const char* expect) {
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), extra.begin(), extra.end());
    Child host(argv);
    host.send_frame(request);
    const std::string reply = host.read_frame();
    if (reply.find(expect) == std::string::npos) die("unexpected reply: " + reply);
    // Closing input first lets the host see end of file and exit, so the wait returns.
    host.close_input();
    host.wait();
}

void bench_startup(int rounds) {
    compare(
        "native-host-start", "2.5", rounds, "korvu-zrb",
        [] { host_exchange(KORVU_EXECUTABLE, {"--native-messaging"}, kPing, "KORVU_READY"); },
        "bare C host", [] { host_exchange(KORVU_BARE_HOST, {}, kPing, "KORVU_READY"); });
}

// Both output streams are captured and dropped, so lpstat's text does not mix with the benchmark's
// lines; a failure to start or a non-zero exit ends the run.
void run_lpstat(const char* option) {
    auto outcome =
        korvu::process::run("lpstat", {option},
                            {korvu::process::Stream::Null, korvu::process::Stream::Capture,
                             korvu::process::Stream::Capture});
    if (!outcome || !outcome->success()) die(std::string("lpstat ") + option + " failed");
}

// The host is started once, before any round, so only the handling of GET_PRINTERS is timed; its
// destructor stops it when this function returns.
void bench_printers(int rounds) {
    Child host({KORVU_EXECUTABLE, "--native-messaging"});
    compare(
        "get-printers", "0.75", rounds, "GET_PRINTERS in a running host",
        [&host] {
            host.send_frame(R"({"command":"GET_PRINTERS","id":"p"})");
            if (host.read_frame().find("\"success\":true") == std::string::npos) {
                die("GET_PRINTERS failed");
            }
        },
        "lpstat -v; lpstat -d",
        [] {
            run_lpstat("-v");
            run_lpstat("-d");
        });
}

// The options are the values of the request's options object below, in the same order, so both
// sides print with the same settings.
korvu::PrinterInfo bench_printer(const std::string& queue) {
    korvu::PrinterInfo printer;
    printer.name = queue;
    printer.displayName = queue;
    printer.options = {"80", "120", "1", "0", "0", "0", "0", "Portrait", "1"};
    return printer;
}

void bench_print(const std::string& queue, int rounds) {
    // The receipt contains no quote or backslash, so it can be spliced into the JSON request below
    // without escaping.
    const std::string html =
        "<h1>Receipt 42</h1><table><tr><td>Tea</td><td>2.50</td></tr>"
        "<tr><td>Cake</td><td>3.20</td></tr></table><p>Thank you!</p>";
    const auto printer = bench_printer(queue);
    const std::string request =
        R"({"command":"PRINT_HTML","id":"x","html":")" + html + R"(","printers":[{"name":")" +
        queue + R"(","displayName":")" + queue +
        R"(","options":{"width":"80","height":"120","zoom":"1","margin_top":"0",)"
        R"("margin_bottom":"0","margin_left":"0","margin_right":"0","orientation":"Portrait",)"
        R"("copies":"1"},"status":"","description":"","is_default":true}]})";

    const auto data = korvu::platform::data_folder();
    if (!data) die("no data folder");
    const std::string converter = korvu::platform::converter_path(*data).string();
    // The direct side's HTML is wrapped and written once, before timing, so its rounds time only
    // the converter and lp runs.
    const auto folder = korvu::platform::temp_folder() / "direct";
    std::filesystem::create_directories(folder);
    const auto html_file = folder / "print_direct.html";
    const auto pdf_file = folder / "print_direct.pdf";
    if (!korvu::storage::write_whole_file(html_file, korvu::wrap_print_html(html))) {
        die("cannot write " + html_file.string());
    }
    // Both argument lists are built from the same printer record and files by the korvu functions,
    // so the direct side runs the same commands with the same arguments.
    const auto converter_args = korvu::converter_arguments(printer.options, html_file, pdf_file);
    const auto lp_args = korvu::lp_arguments(printer, pdf_file);

    compare(
        "print-html", "1.02", rounds, "PRINT_HTML through a host start",
        [&request] {
            host_exchange(KORVU_EXECUTABLE, {"--native-messaging"}, request,
                          "Print job sent successfully");
        },
        "converter and lp run directly",
        [&] {
            auto rendered =
                korvu::process::run(converter, converter_args,
                                    {korvu::process::Stream::Inherit, korvu::process::Stream::Null,
                                     korvu::process::Stream::Capture});
            // The converter's standard error is captured; a failed start or a non-zero exit ends
            // the run.
            if (!rendered || !rendered->success()) die("the converter failed");
            auto submitted =
                korvu::process::run("lp", lp_args,
                                    {korvu::process::Stream::Inherit, korvu::process::Stream::Null,
                                     korvu::process::Stream::Null});
            if (!submitted || !submitted->success()) die("lp failed");
        });
}

}  // namespace

// The default rounds are 400 for startup, 60 for printers and 30 for print; "print" without a
// queue falls through to the unknown-benchmark error.
int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) die("usage: korvu-bench startup|printers|print <queue> [rounds]");
    // An absent argument gives the fallback; text that is not a number gives 0 from atoi.
    const auto rounds_at = [&](size_t index, int fallback) {
        return args.size() > index ? std::atoi(args[index].c_str()) : fallback;
    };
    if (args[0] == "startup") {
        bench_startup(rounds_at(1, 400));
    } else if (args[0] == "printers") {
        bench_printers(rounds_at(1, 60));
    } else if (args[0] == "print" && args.size() >= 2) {
        bench_print(args[1], rounds_at(2, 30));
    } else {
        die("unknown benchmark " + args[0]);
    }
    return 0;
}
