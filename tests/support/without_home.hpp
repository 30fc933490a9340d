#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "core/common/file_descriptor.hpp"

namespace korvu::test {

// A user id the user database does not know.
inline constexpr uid_t kUnknownUid = 48'922'517;

// Runs `body` in a child process under kUnknownUid (user and group), an
// ordinary user to whom root's files are closed. Answers the text `body`
// returned, or, when the child ended some other way (a fatal error), "ended
// with status <n>". Needs root to change the user id (callers skip otherwise);
// answers "not root" without it.
template <typename Body>
std::string run_as_unknown_user(Body body) {
    if (::geteuid() != 0) return "not root";
    int channel[2];
    if (::pipe(channel) != 0) return "no pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        if (::setgid(kUnknownUid) != 0 || ::setuid(kUnknownUid) != 0) ::_exit(111);
        const std::string text = body();
        (void)write_all(channel[1], text);
        ::_exit(0);
    }
    ::close(channel[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t count; (count = ::read(channel[0], buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<size_t>(count));
    }
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return "ended with status " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    }
    return text;
}

// run_as_unknown_user in a child that has no home folder at all: HOME and the
// XDG folder variables unset, and a user id the user database does not know.
template <typename Body>
std::string run_without_home(Body body) {
    return run_as_unknown_user([&body] {
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) ::unsetenv(name);
        return std::string(body());
    });
}

}  // namespace korvu::test
