// Process entry of the Linux launcher: the arguments are the system's bytes,
// UTF-8 as every string inside the launcher (launcher/main_win32.cpp is the
// Windows entry).
#include "launcher/launch_sequence.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
    platform().prepareProcess();
    return runLauncher(argc, argv, launcherState());
}
