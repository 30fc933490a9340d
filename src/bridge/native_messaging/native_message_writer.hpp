#pragma once

#include <nlohmann/json.hpp>

namespace korvu::bridge {

// Writes one reply as a frame on standard output: its compact JSON text preceded
// by the text's byte length as a 32-bit integer in native byte order. Never
// fails towards the caller: write errors (a browser that closed its end) are
// ignored, and a text too long to be framed is not written at all.
void send_native_message(nlohmann::json reply);

}  // namespace korvu::bridge
