/*
 * Sets SIGPIPE to ignored on the first call, provided its disposition is still the default.
 */
#include "common/BrokenPipes.h"

#include <csignal>
#include <mutex>

void IgnoreBrokenPipes() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction current {};
        // With SA_SIGINFO the handler is in sa_sigaction, so sa_handler alone proves nothing.
        if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL &&
            !(current.sa_flags & SA_SIGINFO)) {
            struct sigaction ignore {};
            ignore.sa_handler = SIG_IGN;
            sigemptyset(&ignore.sa_mask);
            sigaction(SIGPIPE, &ignore, nullptr);
        }
    });
}
