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
                           " library; the launcher is " + peMachineText(launcherMachine) + " and needs a " +
                           peMachineText(launcherMachine) + " runtime; pass --force to copy it anyway");
}
