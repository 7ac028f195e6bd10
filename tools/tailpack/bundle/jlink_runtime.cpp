#include "tools/tailpack/bundle/jlink_runtime.h"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <system_error>

#include "formats/failure.h"
#include "text/text_lines.h"
#include "tools/tailpack/files/copy_tree.h"
#include "tools/tailpack/files/program_run.h"
#include "tools/tailpack/files/temporary_output.h"

namespace fs = std::filesystem;

bool isModuleName(const std::string& name) {
    if (name.empty() || name.front() == '.' || name.back() == '.' || name.find("..") != std::string::npos) return false;
    for (char c : name) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$';
        if (!letter && !(c >= '0' && c <= '9') && c != '.') return false;
    }
    return true;
}

namespace {

// The last line of standard output that is not empty: jdeps prints the list last.
std::string lastOutputLine(const std::string& output) {
    std::string last;
    for (const std::string& line : textLines(output)) {
        if (!trimmed(line).empty()) last = trimmed(line);
    }
    return last;
}

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The jars under a folder and whether it holds class files, links followed.
void scanFolder(const fs::path& folder, std::vector<fs::path>& ancestors, std::vector<fs::path>* jars, bool* classes) {
    std::error_code code;
    std::vector<fs::path> entries;
    fs::directory_iterator entry(folder, code);
    for (; !code && entry != fs::directory_iterator(); entry.increment(code)) entries.push_back(entry->path());
    std::sort(entries.begin(), entries.end());
    for (const fs::path& path : entries) {
        std::error_code status;
        const fs::file_status info = fs::status(path, status);
        if (status) continue;
        const std::string name = path.filename().string();
        if (fs::is_regular_file(info)) {
            if (endsWith(name, ".jar")) jars->push_back(path);
            *classes = *classes || endsWith(name, ".class");
        } else if (fs::is_directory(info)) {
            const fs::path real = fs::canonical(path, status);
            bool loop = static_cast<bool>(status);
            for (const fs::path& ancestor : ancestors) loop = loop || ancestor == real;
            if (loop) continue;
            ancestors.push_back(real);
            scanFolder(path, ancestors, jars, classes);
            ancestors.pop_back();
        }
    }
}

}  // namespace

bool planJlink(const fs::path& runtime, bool windows, const std::string& version, const char* javaHome, JlinkPlan* plan,
               std::string* error) {
    *plan = JlinkPlan{};
    std::error_code code;
    if (!windows) {
        plan->classDataArchive = std::atoi(version.c_str()) >= 17;
        const fs::path jlink = runtime / "bin" / "jlink";
        if (!fs::is_regular_file(jlink, code)) {
            return fail(error, runtime.string() + " has no bin/jlink; --jlink needs a JDK for the runtime");
        }
        plan->jlink = jlink.string();
        plan->jdeps = (runtime / "bin" / "jdeps").string();
        return true;
    }
    plan->modulePath = runtime / "jmods";
    if (!fs::is_directory(plan->modulePath, code)) {
        return fail(error, runtime.string() +
                               " has no jmods folder; --jlink for a Windows distribution links the modules of a "
                               "Windows JDK's jmods");
    }
    const std::string home = javaHome == nullptr ? std::string() : std::string(javaHome);
    if (!home.empty() && fs::is_regular_file(fs::path(home) / "bin" / "jlink", code)) {
        plan->jlink = (fs::path(home) / "bin" / "jlink").string();
        plan->jdeps = (fs::path(home) / "bin" / "jdeps").string();
    } else {
        plan->jlink = "jlink";
        plan->jdeps = "jdeps";
    }
    return true;
}

std::string jlinkModulePath(const JlinkPlan& plan, bool withRuntime) {
    // The machine's path separator: jdeps and jlink run here.
    std::string path;
    const fs::path runtime = !plan.modulePath.empty() ? plan.modulePath : plan.runtimeModules;
    if (withRuntime && !runtime.empty()) path = runtime.string();
    for (const fs::path& entry : plan.appModulePath) path += (path.empty() ? "" : ":") + entry.string();
    return path;
}

bool parseModuleList(const std::string& text, std::vector<std::string>* modules, std::string* error) {
    if (trimmed(text).empty()) return fail(error, "the module list is empty");
    size_t at = 0;
    while (at <= text.size()) {
        size_t end = text.find(',', at);
        if (end == std::string::npos) end = text.size();
        const std::string name = trimmed(text.substr(at, end - at));
        if (!isModuleName(name)) return fail(error, "\"" + name + "\" in the module list is no module name");
        modules->push_back(name);
        at = end + 1;
    }
    return true;
}

std::vector<fs::path> jdepsInputs(const std::vector<fs::path>& classPath) {
    std::vector<fs::path> inputs;
    for (const fs::path& entry : classPath) {
        std::error_code code;
        if (!fs::is_directory(entry, code)) {
            inputs.push_back(entry);
            continue;
        }
        std::vector<fs::path> jars;
        bool classes = false;
        std::vector<fs::path> ancestors{fs::canonical(entry, code)};
        scanFolder(entry, ancestors, &jars, &classes);
        if (classes) inputs.push_back(entry);
        inputs.insert(inputs.end(), jars.begin(), jars.end());
    }
    return inputs;
}

bool modulesFromJdeps(const JlinkPlan& plan, const std::vector<fs::path>& jars, const std::vector<fs::path>& libraries,
                      const std::string& version, std::vector<std::string>* modules, std::string* error) {
    std::vector<std::string> args = {plan.jdeps, "--print-module-deps", "--ignore-missing-deps", "--multi-release",
                                     version};
    if (!plan.appModulePath.empty()) {
        args.push_back("--module-path");
        args.push_back(jlinkModulePath(plan, false));
    }
    if (!libraries.empty()) {
        std::string path;
        for (const fs::path& library : libraries) path += (path.empty() ? "" : ":") + library.string();
        args.push_back("--class-path");
        args.push_back(path);
    }
    for (const fs::path& jar : jars) args.push_back(jar.string());
    ProgramResult result;
    if (!runToSuccess({"jdeps", nullptr, firstLineSaid, {}}, args, &result, error)) return false;
    std::string reason;
    if (!parseModuleList(lastOutputLine(result.output), modules, &reason)) {
        return fail(error, "jdeps printed no module list (" + reason + ")");
    }
    return true;
}

std::vector<std::string> jlinkArguments(const JlinkPlan& plan, const fs::path& output) {
    std::vector<std::string> args = {plan.jlink};
    if (!plan.modulePath.empty() || !plan.appModulePath.empty()) {
        args.push_back("--module-path");
        args.push_back(jlinkModulePath(plan, true));
    }
    std::string list;
    std::set<std::string> seen;
    for (const std::string& module : plan.modules) {
        if (!seen.insert(module).second) continue;
        list += (list.empty() ? "" : ",") + module;
    }
    for (const char* arg : {"--add-modules", list.c_str(), "--strip-debug", "--no-header-files", "--no-man-pages"}) {
        args.push_back(arg);
    }
    const char* archive = "--generate-cds-archive";
    if (plan.classDataArchive && std::find(plan.options.begin(), plan.options.end(), archive) == plan.options.end()) {
        args.push_back(archive);
    }
    args.insert(args.end(), plan.options.begin(), plan.options.end());
    args.push_back("--output");
    args.push_back(output.string());
    return args;
}

bool runJlink(const JlinkPlan& plan, const fs::path& output, std::string* error) {
    ProgramResult result;
    return runToSuccess({"jlink", nullptr, firstLineSaid, {}}, jlinkArguments(plan, output), &result, error) &&
           replaceLinksWithCopies(output, error);
}

std::vector<std::string> serviceModulesLeftOut(const std::vector<std::string>& modules) {
    std::vector<std::string> missing;
    for (const char* module : {"jdk.crypto.ec", "jdk.localedata", "jdk.zipfs", "jdk.compiler", "jdk.charsets"}) {
        if (std::find(modules.begin(), modules.end(), module) == modules.end()) missing.push_back(module);
    }
    return missing;
}
