#pragma once

namespace korvu::shell {

// Writing to a pipe or socket whose reader has gone then fails with an error
// instead of ending the process.
void ignore_broken_pipe();

// Opens each of standard input, output and error that is closed on the null
// device, so that no file opened later takes its number.
void reopen_closed_standard_streams();

}  // namespace korvu::shell
