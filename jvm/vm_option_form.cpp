#include "jvm/vm_option_form.h"

#include <cstring>

namespace {

// The JDK's documented options that HotSpot's argument parser takes itself
// rather than the java command.
const char* const kExact[] = {
    "-ea",  "-enableassertions",        "-da",      "-disableassertions", "-esa", "-enablesystemassertions",
    "-dsa", "-disablesystemassertions", "-verbose", "--enable-preview",
};

// Forms named by their start; what follows is the VM's to judge.
const char* const kPrefix[] = {
    "-ea:",
    "-enableassertions:",
    "-da:",
    "-disableassertions:",
    "-verbose:",
    "-agentlib:",
    "-agentpath:",
    "-javaagent:",
    // The module options in the one-word form the VM reads; the java command
    // turns its two-word forms into these.
    "--add-reads=",
    "--add-exports=",
    "--add-opens=",
    "--add-modules=",
    "--enable-native-access=",
    "--limit-modules=",
    "--patch-module=",
    "--module-path=",
    "--upgrade-module-path=",
    "--illegal-access=",
    "--finalization=",
    "--sun-misc-unsafe-memory-access=",
};

// A property or an extended option needs a name after its start.
const char* const kNamedPrefix[] = {"-D", "-X"};

bool startsWith(const std::string& text, const char* prefix) {
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

}  // namespace

bool isVmOptionForm(const std::string& option) {
    for (const char* exact : kExact) {
        if (option == exact) return true;
    }
    for (const char* prefix : kPrefix) {
        if (startsWith(option, prefix)) return true;
    }
    for (const char* prefix : kNamedPrefix) {
        if (option.size() > std::strlen(prefix) && startsWith(option, prefix)) return true;
    }
    return false;
}
