#include "tools/tailpack/bundle/start_script.h"

#include "formats/failure.h"
#include "runtime/runtime_name_override.h"
#include "target/target_conventions.h"
#include "text/utf16_text.h"
#include "tools/tailpack/files/program_run.h"

namespace {

// A path under the master folder with the system's separator.
std::string nativePath(const std::string& relative, bool windows) {
    std::string out = relative;
    if (windows) {
        for (char& c : out) c = c == '/' ? '\\' : c;
    }
    return out;
}

bool holdsAny(const std::string& text, const char* characters) {
    return text.find_first_of(characters) != std::string::npos;
}

bool isAscii(const std::string& text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

// A line of the start file holds one argument: it may not hold a line break,
// and may not be empty (the reader skips empty lines).
bool checkLine(const std::string& value, const std::string& what, std::string* error) {
    if (holdsAny(value, "\r\n")) return fail(error, what + " \"" + value + "\" holds a line break");
    // The launcher refuses a start file that is not UTF-8 or holds a NUL.
    std::u16string ignored;
    if (!utf16FromUtf8(value, &ignored)) return fail(error, what + " \"" + value + "\" is not UTF-8 text");
    if (value.find('\0') != std::string::npos) return fail(error, what + " \"" + value + "\" holds a NUL");
    if (value.size() > kStartArgumentLineLimit) {
        return fail(error, what + " is " + std::to_string(value.size()) + " bytes long; the launcher takes at most " +
                               std::to_string(kStartArgumentLineLimit) + " in a line of its start file");
    }
    return true;
}

}  // namespace

// Not "start.bat": cmd reads "start.bat" as its own START command.
const char* startScriptName(bool windows) { return windows ? "run.bat" : "start.sh"; }

bool checkStartScriptPlan(const StartScriptPlan& plan, std::string* error) {
    for (const std::string& option : plan.jvmOptions) {
        if (option.empty() || option[0] != '-') {
            return fail(error, "the JVM option \"" + option +
                                   "\" does not begin with \"-\"; the launcher would take it for the main class");
        }
        if (option == "-cp" || option == "-classpath") {
            return fail(error, "give the class path with --jar, not as the JVM option " + option);
        }
        if (!checkLine(option, "the JVM option", error)) return false;
    }
    if (plan.mainClass.empty() || plan.mainClass[0] == '-') {
        return fail(error, "the main class \"" + plan.mainClass + "\" is empty or begins with \"-\"");
    }
    if (holdsAny(plan.mainClass, " \t")) {
        return fail(error, "the main class \"" + plan.mainClass + "\" holds a blank");
    }
    if (!checkLine(plan.mainClass, "the main class", error)) return false;
    for (const std::string& argument : plan.arguments) {
        // The reader passes over empty lines, so an empty argument would be lost.
        if (argument.empty()) return fail(error, "an application argument is empty; the start file cannot hold one");
        if (!checkLine(argument, "the application argument", error)) return false;
    }
    // Neither the command line's separator nor the VM's may stand inside an entry.
    const TargetConventions& target = plan.windows ? windowsConventions() : linuxConventions();
    const std::string separators = std::string(1, target.commandLineClassPathSeparator) + target.vmClassPathSeparator;
    std::string classPath;
    for (const std::string& entry : plan.classPath) {
        if (holdsAny(entry, separators.c_str()) || holdsAny(entry, "\r\n")) {
            return fail(error, "the class-path entry \"" + entry + "\" holds a class-path separator or a line break");
        }
        classPath += entry + ";";
    }
    if (!checkLine(classPath, "the class path", error)) return false;
    // cmd reads run.bat in the OEM code page, so the one name it holds is
    // ASCII; everything else reaches the launcher through the start file.
    if (plan.windows && (!isAscii(plan.launcher) || holdsAny(plan.launcher, "\"\r\n"))) {
        return fail(error, "the launcher's path " + plan.launcher +
                               " is not ASCII, and run.bat, which cmd reads in the console's code page, names it: "
                               "give an ASCII --launcher-name and --launcher-folder (the JVM options, the class path "
                               "and the main class go in " +
                               kSettingsFolderName + "/" + kStartArgumentsFileName + ", which holds any text)");
    }
    if (holdsAny(plan.launcher, "\r\n")) return fail(error, "the launcher's path holds a line break");
    return true;
}

std::string startArgumentsText(const StartScriptPlan& plan) {
    std::string text;
    for (const std::string& option : plan.jvmOptions) text += option + "\n";
    if (!plan.classPath.empty()) {
        const char separator = (plan.windows ? windowsConventions() : linuxConventions()).commandLineClassPathSeparator;
        text += "-cp\n";
        for (size_t i = 0; i < plan.classPath.size(); ++i) {
            if (i > 0) text.push_back(separator);
            text += nativePath(plan.classPath[i], plan.windows);
        }
        text += "\n";
    }
    text += plan.mainClass + "\n";
    for (const std::string& argument : plan.arguments) text += argument + "\n";
    return text;
}

std::string startScriptText(const StartScriptPlan& plan) {
    if (plan.windows) {
        // "%~dp0" ends in a backslash; a "%" in the name is doubled for the batch expansion.
        std::string launcher;
        for (char c : nativePath(plan.launcher, true)) launcher += c == '%' ? std::string("%%") : std::string(1, c);
        return "@\"%~dp0" + launcher + "\" %*\r\n";
    }
    return "#!/bin/sh\n"
           "exec \"$(dirname -- \"$0\")\"" +
           shellQuoted("/" + plan.launcher) + " \"$@\"\n";
}
