// The `bundle` command's layout of a distribution, worked out and checked
// before anything is written:
//
//   OUT/                       the master folder
//     LAUNCHER-FOLDER/NAME     the launcher with its tail (its folder's parent is the master folder)
//     PREFIX-NAME-VERSION-REST the runtime folder, a copy of the given Java runtime
//     BrindleApps/JreNameOverride   the runtime name, when one is given
//     app/                     the application's jars
//     start.sh | run.bat     the start script
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "target/target_conventions.h"
#include "tools/tailpack/bundle/runtime_folder_name.h"
#include "tools/tailpack/bundle/start_script.h"

constexpr const char* kApplicationFolder = "app";
// The folder under the application folder that takes a copy of --module-path.
constexpr const char* kModulesFolder = "mods";

// The runtime name of a bundle for which none is given: with an override file
// that names it, so that no runtime folder's name starts "rt--".
constexpr const char* kDefaultRuntimeName = "std";

// The runtime folder's rest when none is given, which says how the runtime
// was made: "linked" by jlink, else "full" for a copy.
const char* defaultRuntimeRest(bool linked);

struct BundleRequest {
    bool windows = false;  // the launcher is a Windows image
    std::string launcherFolder;
    std::string launcherName;
    RuntimeFolderParts runtime;
    bool writeOverride = false;         // a runtime name was given
    std::vector<std::string> jarNames;  // the places of the jars in the application folder, "/" between components
    std::vector<std::string> jvmOptions;
    std::string mainClass;
    bool console = false;                // a command-line tool
    std::vector<std::string> arguments;  // the application's fixed first arguments
};

struct BundleLayout {
    std::string launcherPath;   // under the master folder, "/" between components
    std::string runtimeFolder;  // the folder's name
    std::string overridePath;   // under the master folder; empty when no override is written
    std::vector<std::string> classPath;
    StartScriptPlan script;
};

// Fills `layout` when the request makes a distribution the launcher starts
// from; false with the reason otherwise.
bool planBundle(const BundleRequest& request, BundleLayout* layout, std::string* error);

// The conventions of the launcher being packed (a Windows image or not),
// whatever system the tool runs on.
const TargetConventions& launcherConventions(bool windows);
