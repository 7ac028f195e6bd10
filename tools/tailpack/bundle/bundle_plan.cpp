#include "tools/tailpack/bundle/bundle_plan.h"

#include <set>

#include "diag/paths.h"
#include "formats/failure.h"
#include "runtime/pick_folder.h"
#include "runtime/runtime_name_override.h"
#include "tools/tailpack/files/entry_name.h"
#include "tools/tailpack/files/windows_names.h"

namespace {

// Windows folders do not tell names apart by case.
bool sameEntry(const std::string& a, const std::string& b, bool windows) {
    return windows ? lowerCase(a) == lowerCase(b) : a == b;
}

}  // namespace

bool planBundle(const BundleRequest& request, BundleLayout* layout, std::string* error) {
    *layout = BundleLayout{};
    if (!checkEntryName(request.launcherFolder, request.windows, "the launcher folder", error)) return false;
    if (request.launcherFolder == "bin") {
        return fail(error,
                    "the launcher folder may not be named bin: the launcher would take the master folder for its "
                    "runtime");
    }
    for (const char* taken : {kApplicationFolder, kSettingsFolderName, startScriptName(request.windows)}) {
        if (sameEntry(request.launcherFolder, taken, request.windows)) {
            return fail(error, "the launcher folder may not be named " + request.launcherFolder +
                                   ", the bundle uses that name");
        }
    }
    if (matchesRuntimeName(request.launcherFolder, request.runtime.runtimeName)) {
        return fail(error, "the launcher folder's name \"" + request.launcherFolder +
                               "\" has the form of a runtime folder; the launcher could take it for its runtime");
    }
    if (!checkEntryName(request.launcherName, request.windows, "the launcher's file name", error)) return false;
    if (request.windows && !endsWithExe(request.launcherName)) {
        return fail(error, "the Windows launcher's file name must end in .exe, or it cannot open its own file");
    }
    if (!checkRuntimeFolderParts(request.runtime, request.windows, error)) return false;

    std::set<std::string> seen;
    for (const std::string& jar : request.jarNames) {
        size_t at = 0;
        while (at <= jar.size()) {
            size_t end = jar.find('/', at);
            if (end == std::string::npos) end = jar.size();
            if (!checkEntryName(jar.substr(at, end - at), request.windows, "the jar name", error)) return false;
            at = end + 1;
        }
        std::string key = request.windows ? lowerCase(jar) : jar;
        if (!seen.insert(key).second) return fail(error, "two jars share the name " + jar);
        layout->classPath.push_back(std::string(kApplicationFolder) + "/" + jar);
    }

    layout->launcherPath = request.launcherFolder + "/" + request.launcherName;
    layout->runtimeFolder = runtimeFolderName(request.runtime);
    if (request.writeOverride) layout->overridePath = std::string(kSettingsFolderName) + "/" + kOverrideFileName;
    layout->script.windows = request.windows;
    layout->script.launcher = layout->launcherPath;
    layout->script.jvmOptions = request.jvmOptions;
    layout->script.classPath = layout->classPath;
    layout->script.mainClass = request.mainClass;
    layout->script.console = request.console;
    layout->script.arguments = request.arguments;
    return checkStartScriptPlan(layout->script, error);
}

const char* defaultRuntimeRest(bool linked) { return linked ? "linked" : "full"; }

const TargetConventions& launcherConventions(bool windows) {
    return windows ? windowsConventions() : linuxConventions();
}
