// Process entry of the Windows launcher. The arguments come from the C
// runtime's wide argument vector, split by the same rules as the narrow one
// but from the wide command line itself: the ANSI command line, which the
// system makes with best-fit mapping (a fullwidth quotation mark becomes '"'),
// is never read.
#include "launcher/launch_sequence.h"
#include "platform/platform.h"
#include "platform/win32/utf8_arguments.h"

int wmain(int argc, wchar_t** argv) {
    platform().prepareProcess();
    return runLauncher(argc, utf8Arguments(argc, argv), launcherState());
}
