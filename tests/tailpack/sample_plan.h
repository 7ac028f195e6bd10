// A checked identity plan of a small distribution (a launcher and two jars),
// which the Windows packages' tests change one field at a time.
#pragma once

#include <string>

#include "tests/tailpack/sample_command.h"
#include "tools/tailpack/installer/installer_script.h"

inline InstallerPlan samplePlan(const std::string& appName) {
    InstallerPlan plan;
    plan.appName = appName;
    plan.appVersion = "1.0";
    plan.productVersion = "1.0.0.0";
    plan.publisher = "Example";
    plan.folderName = folderNameFor(appName);
    plan.upgradeId = "{886313E1-3B8A-5372-9B90-0C9AEE199E5D}";
    plan.iconFile = "installer.ico";
    plan.outFile = "installer.exe";
    plan.folders = {"app", "launch"};
    plan.files = {{"files/0", "app/a.jar"}, {"files/1", "app/b$c.jar"}, {"files/2", "launch/Demo.exe"}};
    plan.command = sampleCommand();
    return plan;
}
