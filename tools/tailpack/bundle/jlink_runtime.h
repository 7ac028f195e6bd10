// The bundle's runtime made by the JDK's jlink instead of a copy of the whole
// runtime: only the modules the application needs, without debug
// information, header files and man pages. jlink and jdeps run as child
// processes with an argument vector, never through a shell.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct JlinkPlan {
    std::string jlink;                 // the program: a path, or a name looked up in PATH
    std::string jdeps;                 // the jdeps beside it
    std::filesystem::path modulePath;  // where the modules come from; empty: jlink's own JDK
    // The application's modules (--module-path), after the runtime's modules on
    // jlink's module path and on jdeps's.
    std::vector<std::filesystem::path> appModulePath;
    std::filesystem::path runtimeModules;  // the JDK's jmods, named when appModulePath is not empty
    std::vector<std::string> modules;      // the modules to link
    std::vector<std::string> options;      // more of jlink's options, after the tool's own
    // jlink writes the new runtime's class data archive by running the new
    // runtime's java, so only where that java runs: a runtime for this
    // machine, from a jlink that has the plugin.
    bool classDataArchive = false;
};

// Which jlink and jdeps run and where the modules come from. For a Linux
// distribution, the runtime's own bin/jlink with its own modules. For a
// Windows one, the machine's jlink ($JAVA_HOME/bin/jlink, else the one on
// PATH) with the Windows runtime's jmods folder, which must exist. A class
// data archive for a Linux runtime of `version` 17 or later (the first whose
// jlink makes one). False with a reason.
bool planJlink(const std::filesystem::path& runtime, bool windows, const std::string& version, const char* javaHome,
               JlinkPlan* plan, std::string* error);

// Whether `name` is a module name: dot-separated Java identifiers.
bool isModuleName(const std::string& name);

// Adds the modules of a comma-separated list ("java.base,java.sql", blanks
// and line breaks around the names allowed) to `modules`; false with a reason
// for an empty list or a name that is no module name.
bool parseModuleList(const std::string& text, std::vector<std::string>* modules, std::string* error);

// What jdeps reads for the class path: each jar; each folder as a class
// folder when it holds class files, and every jar inside it (an
// application's lib/ folder, whose jars its own loader finds), links followed.
std::vector<std::filesystem::path> jdepsInputs(const std::vector<std::filesystem::path>& classPath);

// The modules the jars and class folders need, as jdeps --print-module-deps
// --ignore-missing-deps finds them (multi-release jars read for `version`);
// `libraries` go on jdeps's class path, unread, for the classes the jars use.
bool modulesFromJdeps(const JlinkPlan& plan, const std::vector<std::filesystem::path>& jars,
                      const std::vector<std::filesystem::path>& libraries, const std::string& version,
                      std::vector<std::string>* modules, std::string* error);

// The module path for jlink (`withRuntime`: the runtime's modules first) or
// jdeps: the application's modules after them, ":"-joined.
std::string jlinkModulePath(const JlinkPlan& plan, bool withRuntime);

// jlink's arguments, the program first, for the new folder `output`.
std::vector<std::string> jlinkArguments(const JlinkPlan& plan, const std::filesystem::path& output);

// Runs jlink into the new folder `output`; false with jlink's own first error
// line. The links jlink leaves (legal/<module>/ into legal/java.base/) are
// replaced by copies of their files, so that the runtime holds no link and a
// package of it holds what it needs. An interruption while it runs ends the
// tool (temporary_output.h).
bool runJlink(const JlinkPlan& plan, const std::filesystem::path& output, std::string* error);

// The modules often used only through a service, which jdeps cannot see,
// that `modules` lacks.
std::vector<std::string> serviceModulesLeftOut(const std::vector<std::string>& modules);
