#include "target/target_conventions.h"

const TargetConventions& builtTarget() { return windowsX64Conventions(); }
