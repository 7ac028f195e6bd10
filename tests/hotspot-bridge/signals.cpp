#include "tests/hotspot-bridge/signals.h"

#include <signal.h>

#include <initializer_list>

#include "tests/hotspot-bridge/hotspot_library.h"

namespace bridge {

void settleSignalsAfterCreation() {
    for (int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE}) {
        struct sigaction action {};
        if (sigaction(signal, nullptr, &action) != 0) {
            sayError("cannot read the handler of signal %d", signal);
            continue;
        }
        action.sa_flags |= SA_ONSTACK;
        if (sigaction(signal, &action, nullptr) != 0) sayError("cannot set the handler of signal %d", signal);
    }
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    if (sigaction(SIGABRT, &fallback, nullptr) != 0) sayError("cannot reset the handler of SIGABRT");
}

}  // namespace bridge
