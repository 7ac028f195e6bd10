// Process entry of the launcher.
#include "launcher/launch_sequence.h"

int main(int argc, char** argv) { return runLauncher(argc, argv, launcherState()); }
