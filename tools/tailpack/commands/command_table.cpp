#include "tools/tailpack/commands/command_table.h"

// Each command's file in commands/ defines its help and its run.
CommandHelp writeCommandHelp();
int runWriteCommand(const Command& command, const std::vector<std::string>& args);
CommandHelp showCommandHelp();
int runShowCommand(const Command& command, const std::vector<std::string>& args);
CommandHelp bundleCommandHelp();
int runBundleCommand(const Command& command, const std::vector<std::string>& args);
CommandHelp stampCommandHelp();
int runStampCommand(const Command& command, const std::vector<std::string>& args);
CommandHelp installerCommandHelp();
int runInstallerCommand(const Command& command, const std::vector<std::string>& args);
CommandHelp msiCommandHelp();
int runMsiCommand(const Command& command, const std::vector<std::string>& args);
CommandHelp debCommandHelp();
int runDebCommand(const Command& command, const std::vector<std::string>& args);
CommandHelp rpmCommandHelp();
int runRpmCommand(const Command& command, const std::vector<std::string>& args);

const std::vector<Command>& toolCommands() {
    static const std::vector<Command> commands = {
        {"write", "LAUNCHER OUT [options]", "write a copy of LAUNCHER with a wrapper tail", writeCommandHelp,
         runWriteCommand},
        {"show", "FILE [--json]", "print the wrapper tail as the launcher reads it", showCommandHelp, runShowCommand},
        {"bundle", "LAUNCHER OUT --runtime DIR (--jar PATH | --input DIR --main-jar JAR | --module MOD) [options]",
         "lay out a distribution: launcher, runtime, settings, jars, start script", bundleCommandHelp,
         runBundleCommand},
        {"stamp", "FILE OUT [identity options]",
         "write the application's names, version numbers and icon into the Windows launcher", stampCommandHelp,
         runStampCommand},
        {"installer", "DIST OUT.exe [options]", "build a Windows installer (NSIS) for a Windows distribution of bundle",
         installerCommandHelp, runInstallerCommand},
        {"msi", "DIST OUT.msi [options]",
         "build a Windows Installer package (wixl) for a Windows distribution of bundle", msiCommandHelp,
         runMsiCommand},
        {"deb", "DIST OUT.deb --maintainer \"NAME <ADDRESS>\" [options]",
         "build a Debian package for a Linux distribution of bundle", debCommandHelp, runDebCommand},
        {"rpm", "DIST OUT.rpm --maintainer \"NAME <ADDRESS>\" [options]",
         "build an RPM for a Linux distribution of bundle", rpmCommandHelp, runRpmCommand},
    };
    return commands;
}
