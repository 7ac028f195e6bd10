// `tailpack stamp`: writes an application's identity into the Windows
// launcher: its names over the blank-padded slots that the build left for
// them in the version block, the binary version numbers, and its icon.
#pragma once

#include "tools/tailpack/stamp_plan.h"

// The command; `argv` holds the arguments after "stamp". Returns the exit
// code: 0 done, 1 failed (nothing written), 2 wrong usage.
int runStampCommand(int argc, char** argv);
