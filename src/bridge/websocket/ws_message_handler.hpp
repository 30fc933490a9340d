#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace korvu::bridge {

// The server's thread pools a job can run on: the command threads, for work
// that waits on files or processes, the print threads, for prints (a print
// waits as long as its converter and lp take), and the save threads, for saves
// (a save may wait for a save lock that another process holds).
enum class WsPool {
    Commands,
    Prints,
    Saves,
};

struct WsJob;

// A reply's text, with the diagnostic line that goes with it (empty for none).
// The server writes the line once the reply is on its way to the peer, so that
// a quick answer does not wait on the log.
struct WsReply {
    WsReply(std::string text, std::string line = {})
        : text(std::move(text)), line(std::move(line)) {}

    std::string text;
    std::string line;
};

// What a WsMessageHandler or a job makes of a message: the reply, or the job
// that goes on with it.
using WsAnswer = std::variant<WsReply, WsJob>;

// Work a message's answer waits on: the server runs it on its pool, then
// follows its answer (a reply, or another job) in the same way.
struct WsJob {
    WsPool pool;
    std::move_only_function<WsAnswer()> run;
};

// Answers the text of one WebSocket text message. Runs on the connection's I/O
// thread, so it must not block: what waits goes into a job. `text` stays valid
// until the message's reply is produced, so its jobs may read it.
using WsMessageHandler = std::function<WsAnswer(std::string_view text)>;

}  // namespace korvu::bridge
