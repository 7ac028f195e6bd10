// A Windows start command with the characters that each of its readers and
// writers must carry through: blanks, quotes, percent signs, backslashes.
#pragma once

#include "tools/tailpack/bundle/start_script.h"

inline StartScriptPlan sampleCommand() {
    StartScriptPlan plan;
    plan.windows = true;
    plan.launcher = "launch/Demo.exe";
    plan.jvmOptions = {"-Xmx64m", "-Dp=100% & $more", "-Ddir=C:\\tmp\\"};
    plan.classPath = {"app/a.jar", "app/b$c.jar"};
    plan.mainClass = "demo.Main";
    return plan;
}
