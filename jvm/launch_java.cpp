#include "jvm/launch_java.h"

// Placeholder until the JNI launch lands: every launch with a main class fails.
int launchJava(const LaunchConfig&) { return 1; }
