// Process entry of the launcher.
#include "launcher/launch_sequence.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
    platform().prepareProcess();
    return runLauncher(argc, argv, launcherState());
}
