#pragma once

namespace korvu::shell {

// The process entry: prepares the standard streams, writes the start-up line,
// chooses the mode from the first argument and runs it. Answers the exit status.
int run(int argc, char** argv);

}  // namespace korvu::shell
