// Makes HotSpot's signal handlers live with Wine's once the VM exists.
#pragma once

namespace bridge {

// HotSpot takes SIGSEGV, SIGBUS, SIGILL and SIGFPE and hands faults that are
// not its own to the handler it found, Wine's, which must run on the signal
// stack Wine gave the thread: the handlers get SA_ONSTACK. SIGABRT goes back
// to its default, as Wine's handler never returns from HotSpot's fatal-error
// abort().
void settleSignalsAfterCreation();

}  // namespace bridge
