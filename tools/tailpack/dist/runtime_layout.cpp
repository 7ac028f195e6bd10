#include "tools/tailpack/dist/runtime_layout.h"

#include "diag/paths.h"
#include "formats/failure.h"
#include "formats/pe_image.h"
#include "runtime/pick_folder.h"
#include "tools/tailpack/bundle/bundle_plan.h"

std::vector<std::string> vmLibraryCandidates(bool windows) {
    const TargetConventions& target = launcherConventions(windows);
    std::vector<std::string> candidates;
    for (const char* variant : target.vmLibraryVariants) {
        candidates.push_back(std::string(target.vmLibraryFolder) + "/" + variant + "/" + target.vmLibraryFile);
    }
    return candidates;
}

bool pathHasBinFolder(const std::string& path, bool windows) {
    return containsBinFolder(path, launcherConventions(windows).pathStyle);
}

bool checkVmLibraryMachine(uint16_t launcherMachine, const std::string& path, const std::vector<unsigned char>& library,
                           std::string* error) {
    PeImage image;
    if (!readPeHeaders(library, &image, nullptr)) return true;
    const bool named = peMachineName(launcherMachine) != nullptr && peMachineName(image.machine) != nullptr;
    if (!named || image.machine == launcherMachine) return true;
    return fail(error, "the runtime's " + path + " is a " + peMachineText(image.machine) +
                           " library: " + runtimeNeed(true, launcherMachine));
}

std::string runtimeNeed(bool windows, uint16_t machine) {
    if (!windows) return "the Linux launcher needs a Linux Java runtime";
    const char* name = peMachineName(machine);
    return "the " + std::to_string(peMachineBits(machine)) + "-bit Windows launcher needs a Windows " +
           (name != nullptr ? name : peMachineText(machine).c_str()) + " Java runtime";
}

std::string foreignRuntimeReason(const std::string& runtime, bool windows, uint16_t machine,
                                 const std::string& library) {
    const std::string where = windows ? "; give a vendor's Windows JDK of the same version (whole, or its jmods linked "
                                        "by this machine's jlink with --jlink; docs/tailpack.md)"
                                      : "; give a Linux JDK, such as Debian's openjdk-17-jdk-headless";
    return runtime + " is a " + (windows ? "Linux" : "Windows") + " runtime (it holds " + library +
           "): " + runtimeNeed(windows, machine) + where;
}
