#include "tools/tailpack/installer/installer_script.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "formats/byte_fields.h"
#include "formats/pe/pe_resources.h"
#include "formats/pe/pe_version_block.h"
#include "tests/tailpack/sample_plan.h"
#include "text/utf16_text.h"
#include "tools/tailpack/installer/installer_limits.h"
#include "tools/tailpack/installer/upgrade_id.h"

namespace {

TEST(NsisText, NoValueCanEndItsStringOrNameAVariableDefineOrEnvironmentValue) {
    struct Case {
        std::string value;
        std::string text;
    };
    const Case cases[] = {
        {"plain name 1.0", "plain name 1.0"},
        {"say \"hi\"", "say $\\\"hi$\\\""},
        {"$INSTDIR", "$$INSTDIR"},
        {"$$", "$$$$"},
        {"${NSISDIR}", "$$${U+7B}NSISDIR}"},
        {"$%PATH%", "$$${U+25}PATH%"},
        {"$(^Name)", "$$(^Name)"},
        {"{x} %y% $ {", "{x} %y% $$ {"},
        {"$\\\"", "$$$nothing\\$\\\""},
        {"a$\\", "a$$$nothing\\"},
        {"c$\\tb", "c$$$nothing\\tb"},
        {"$\\'", "$$$nothing\\'"},
        {"a;b #c `d` 'e'", "a;b #c `d` 'e'"},
        {"line\nbreak\r\ttab", "line$\\nbreak$\\r$\\ttab"},
        {std::string("bell\x07") + "\x7F", "bell${U+07}${U+7F}"},
        {"trailing\\", "trailing\\"},
        {"Zo\xC3\xAB \xE2\x82\xAC", "Zo\xC3\xAB \xE2\x82\xAC"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(nsisText(c.value), c.text) << c.value;
        EXPECT_EQ(nsisQuoted(c.value), "\"" + c.text + "\"") << c.value;
    }
}

TEST(NameUuid, IsSha1BasedAndStable) {
    const std::array<uint8_t, 20> abc = sha1Digest("abc");
    const uint8_t expected[20] = {0xa9, 0x99, 0x3e, 0x36, 0x47, 0x06, 0x81, 0x6a, 0xba, 0x3e,
                                  0x25, 0x71, 0x78, 0x50, 0xc2, 0x6c, 0x9c, 0xd0, 0xd8, 0x9d};
    EXPECT_TRUE(std::equal(abc.begin(), abc.end(), expected));
    EXPECT_EQ(sha1Digest(std::string(1000, 'a'))[0], 0x29);  // spans blocks
    // RFC 4122's DNS namespace and "python.org", as Python's uuid.uuid5 gives it.
    const std::array<uint8_t, 16> dns = {0x6b, 0xa7, 0xb8, 0x10, 0x9d, 0xad, 0x11, 0xd1,
                                         0x80, 0xb4, 0x00, 0xc0, 0x4f, 0xd4, 0x30, 0xc8};
    EXPECT_EQ(nameUuid(dns, "python.org"), "{886313E1-3B8A-5372-9B90-0C9AEE199E5D}");
    std::string canonical;
    EXPECT_TRUE(parseBracedUuid("{886313e1-3b8a-5372-9b90-0c9aee199e5d}", &canonical));
    EXPECT_EQ(canonical, "{886313E1-3B8A-5372-9B90-0C9AEE199E5D}");
    for (const char* bad : {"886313e1-3b8a-5372-9b90-0c9aee199e5d", "{886313e1-3b8a-5372-9b90-0c9aee199e5}",
                            "{886313e1x3b8a-5372-9b90-0c9aee199e5d}", "{g86313e1-3b8a-5372-9b90-0c9aee199e5d}"}) {
        EXPECT_FALSE(parseBracedUuid(bad, &canonical)) << bad;
    }
}

TEST(InstallerNames, FolderNameDropsWhatWindowsFileNamesCannotHold) {
    struct Case {
        std::string appName;
        std::string folder;
    };
    const Case cases[] = {
        {"Hello Demo", "Hello Demo"},
        {"Zo\xC3\xAB \"Q\" $x", "Zo\xC3\xAB Q $x"},
        {"a/b\\c:d*e?f<g>h|i;j", "abcdefghij"},
        {"  padded. . ", "padded"},
        {"two\nlines", "twolines"},
        {"\"?\"", ""},
        {"...", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(folderNameFor(c.appName), c.folder) << c.appName;
}

TEST(InstallerNames, ProductVersionTakesTheLeadingNumbers) {
    struct Case {
        std::string version;
        bool accepted;
        std::string product;
    };
    const Case cases[] = {
        {"1", true, "1.0.0.0"},
        {"1.2", true, "1.2.0.0"},
        {"2.0.1-beta", true, "2.0.1.0"},
        {"1.2.3.4.5", true, "1.2.3.4"},
        {"10.20.", true, "10.20.0.0"},
        {"65535.0", true, "65535.0.0.0"},
        {"65536", false, ""},
        {"v1.0", false, ""},
        {"", false, ""},
        {".1", false, ""},
    };
    for (const Case& c : cases) {
        std::string product;
        EXPECT_EQ(productVersionFor(c.version, &product), c.accepted) << c.version;
        if (c.accepted) {
            EXPECT_EQ(product, c.product) << c.version;
        }
    }
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        out.push_back(text.substr(start, end - start));
    }
    return out;
}

TEST(InstallerScript, AHostileNameStaysInsideItsStrings) {
    // Tokens for the name and the folder's name, so that each can be told where it stands.
    InstallerPlan tokens = samplePlan("NAME0");
    tokens.folderName = "FOLDER0";
    const std::vector<std::string> tokenLines = lines(installerScript(tokens));
    const std::string hostile = "Zo\xC3\xAB \"x\"\n!include ; ${NSISDIR} $%PATH% `b` 'c' $INSTDIR \\";
    const InstallerPlan plan = samplePlan(hostile);
    std::string error;
    ASSERT_TRUE(checkInstallerPlan(plan, &error)) << error;
    const std::string script = installerScript(plan);
    const std::vector<std::string> hostileLines = lines(script);
    ASSERT_EQ(hostileLines.size(), tokenLines.size());
    for (size_t i = 0; i < tokenLines.size(); ++i) {
        std::string expected = tokenLines[i];
        for (const auto& token : {std::make_pair(std::string("FOLDER0"), nsisText(folderNameFor(hostile))),
                                  std::make_pair(std::string("NAME0"), nsisText(hostile))}) {
            for (size_t at; (at = expected.find(token.first)) != std::string::npos;) {
                expected.replace(at, token.first.size(), token.second);
            }
        }
        EXPECT_EQ(hostileLines[i], expected);
    }
    EXPECT_EQ(script.find("\n!include ;"), std::string::npos);
    EXPECT_EQ(script.find("${NSISDIR}"), std::string::npos);
    EXPECT_EQ(script.find("$%PATH"), std::string::npos);
}

TEST(InstallerScript, TheUninstallerRemovesExactlyWhatWasInstalled) {
    InstallerPlan plan = samplePlan("Demo");
    plan.desktopShortcut = true;
    const std::string script = installerScript(plan);
    const std::string uninstall = script.substr(script.find("Section \"Uninstall\""));
    for (const InstallerFile& file : plan.files) {
        std::string target = file.target;
        for (char& c : target) c = c == '/' ? '\\' : c;
        EXPECT_NE(uninstall.find("  Delete \"$INSTDIR\\" + nsisText(target) + "\"\n"), std::string::npos) << target;
    }
    // Folders go once their files have gone, and only when empty (no /r).
    const size_t firstFolder = uninstall.find("  RMDir \"$INSTDIR\\launch\"\n");
    ASSERT_NE(firstFolder, std::string::npos);
    EXPECT_LT(uninstall.rfind("\\Demo.exe"), firstFolder);
    EXPECT_LT(firstFolder, uninstall.find("  RMDir \"$INSTDIR\\app\"\n"));
    EXPECT_NE(uninstall.find("  Delete \"$SMPROGRAMS\\Demo.lnk\"\n"), std::string::npos);
    EXPECT_NE(uninstall.find("  Delete \"$DESKTOP\\Demo.lnk\"\n"), std::string::npos);
    EXPECT_NE(uninstall.find("  Delete \"$INSTDIR\\Uninstall.exe\"\n"), std::string::npos);
    EXPECT_EQ(uninstall.find("/r"), std::string::npos);
    EXPECT_EQ(uninstall.find('*'), std::string::npos);
    // A file that stays (another program holds it) ends the uninstall before anything that a retry
    // needs goes: the folders, the entry and the uninstaller's copies.
    const size_t cleared = uninstall.find("\n  deleteFiles:\n  ClearErrors\n");
    const size_t held = uninstall.find("  IfErrors 0 filesDeleted\n");
    ASSERT_NE(cleared, std::string::npos);
    ASSERT_NE(held, std::string::npos);
    EXPECT_LT(cleared, uninstall.find("  Delete \"$INSTDIR\\"));
    // In the wizard the user may close that program and try the files again.
    EXPECT_LT(uninstall.find(" /SD IDCANCEL IDRETRY deleteFiles\n", held), firstFolder);
    EXPECT_LT(uninstall.rfind("\\Demo.exe\"\n", firstFolder), held);
    EXPECT_LT(held, uninstall.find("SetErrorLevel " + std::to_string(kExitAborted) + "\n", held));
    EXPECT_LT(uninstall.find("SetErrorLevel " + std::to_string(kExitAborted) + "\n", held), firstFolder);
    for (const std::string kept : {"  DeleteRegKey ", "  Delete \"$INSTDIR\\Uninstall.exe\"\n", "MoveFileExW"}) {
        EXPECT_LT(held, uninstall.find(kept)) << kept;
    }
}

// QuietUninstallString runs the copy of the uninstaller kept outside the
// install folder, in place, so that the command waits for the uninstall and
// no running program's file keeps the install folder: the copy removes the
// folder whole, then moves its own file out of its place (a rename, never a
// copy, which a running program's file would not survive) before its folder
// goes.
TEST(InstallerScript, TheQuietUninstallRunsTheStoredCopyInPlaceAndLeavesNoFolder) {
    struct Case {
        bool allUsers;
        bool wide;
        std::string root;
        std::string store;
        std::string otherWidthsStore;  // where a copy of the other width, replaced, stored its uninstaller
    };
    const Case cases[] = {
        {false, false, "HKCU", "$LOCALAPPDATA\\Uninstall", ""},
        {true, false, "HKLM", "$PROGRAMFILES\\Uninstall", "$PROGRAMFILES64\\Uninstall"},
        {true, true, "HKLM", "$PROGRAMFILES64\\Uninstall", "$PROGRAMFILES\\Uninstall"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.store);
        InstallerPlan plan = samplePlan("Demo");
        plan.allUsers = c.allUsers;
        plan.wide = c.wide;
        const std::string script = installerScript(plan);
        const std::string store = c.store + "\\" + plan.upgradeId;
        const std::string stored = store + "\\Uninstall.exe";
        const std::string entry = "  WriteRegStr " + c.root +
                                  " \"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + plan.upgradeId +
                                  "\" ";
        EXPECT_NE(script.find(entry + "\"QuietUninstallString\" \"$\\\"" + stored + "$\\\" /S _?=$INSTDIR\"\n"),
                  std::string::npos);
        EXPECT_NE(script.find(entry + "\"UninstallString\" \"$\\\"" + stored + "$\\\"\"\n"), std::string::npos);
        // Started without _?=, the stored copy is given its own folder: it takes the recorded one.
        const size_t onInit = script.find("Function un.onInit");
        const size_t ownFolder = script.find("  StrCmp $INSTDIR \"" + store + "\" 0 folderKnown\n", onInit);
        ASSERT_NE(ownFolder, std::string::npos);
        EXPECT_LT(ownFolder, script.find(" \"InstallLocation\"\n", ownFolder));
        EXPECT_LT(script.find(" \"InstallLocation\"\n", ownFolder), script.find("FunctionEnd", onInit));
        const size_t install = script.find("Section \"Install\"");
        const size_t written = script.find("  WriteUninstaller \"" + stored + "\"\n", install);
        ASSERT_NE(written, std::string::npos);
        EXPECT_LT(script.find("  CreateDirectory \"" + store + "\"\n", install), written);
        // An upgrade runs the installed copy's stored uninstaller, in place for its folder, and the
        // install folder's own only for a copy that stored none.
        const size_t oldRun = script.find("  ExecWait '\"$2\" /S _?=$installedFolder' $0\n", install);
        ASSERT_NE(oldRun, std::string::npos);
        const size_t storeRoot = script.find("  StrCpy $3 \"" + c.store + "\"\n", install);
        EXPECT_LT(storeRoot, oldRun);
        const std::string otherWidth =
            "  StrCmp $installedElsewhere \"\" +2\n  StrCpy $3 \"" + c.otherWidthsStore + "\"\n";
        EXPECT_EQ(script.find(otherWidth, storeRoot) < oldRun, !c.otherWidthsStore.empty());
        const size_t storedRun = script.find(
            "  StrCpy $2 \"$1\\Uninstall.exe\"\n  IfFileExists $2 oldUninstallerFound\n"
            "  StrCpy $2 \"$installedFolder\\Uninstall.exe\"\n",
            storeRoot);
        EXPECT_LT(script.find("  StrCpy $1 \"$3\\" + plan.upgradeId + "\"\n", storeRoot), storedRun);
        EXPECT_LT(storedRun, oldRun);

        const std::string uninstall = script.substr(script.find("Section \"Uninstall\""));
        const size_t firstDelete = uninstall.find("  Delete ");
        EXPECT_LT(uninstall.find("FileOpen $0 \"$INSTDIR\\launch\\Demo.exe\" a"), firstDelete);
        const size_t storedDeleted = uninstall.find("  Delete \"" + stored + "\"\n");
        const size_t moved = uninstall.find("kernel32::MoveFileExW(w \"$EXEPATH\", w r1, i 1)");
        const size_t storeRemoved = uninstall.find("  RMDir \"" + store + "\"\n");
        ASSERT_NE(storedDeleted, std::string::npos);
        EXPECT_LT(uninstall.find("  Delete \"$INSTDIR\\Uninstall.exe\"\n"), moved);
        EXPECT_LT(storedDeleted, moved);
        EXPECT_LT(moved, storeRemoved);
        EXPECT_LT(uninstall.find("  SetOutPath \"$TEMP\"\n"), storeRemoved);
        EXPECT_LT(storeRemoved, uninstall.find("  RMDir \"" + c.store + "\"\n"));
        EXPECT_LT(storeRemoved, uninstall.find("  RMDir \"$INSTDIR\"\n"));
        // Only the moved file is deleted at a restart: a deletion scheduled for the uninstaller's own
        // place would take the next install's.
        EXPECT_EQ(uninstall.find("MoveFileExW(w \"$EXEPATH\", p 0"), std::string::npos);
        EXPECT_NE(uninstall.find("MoveFileExW(w r1, p 0, i 4)"), std::string::npos);
        // NSIS's copy in the temporary folder is left to NSIS, whose next uninstaller deletes it.
        const size_t nsisCopy = uninstall.find("  StrCmp $1 \"$TEMP\\~nsu\" ownFileGone\n");
        ASSERT_NE(nsisCopy, std::string::npos);
        EXPECT_LT(uninstall.rfind("  StrCpy $1 \"$EXEDIR\" $1\n", nsisCopy), nsisCopy);
        EXPECT_LT(storedDeleted, nsisCopy);
        EXPECT_LT(nsisCopy, moved);
    }
}

TEST(InstallerScript, ForOneUserOrForAll) {
    InstallerPlan plan = samplePlan("Demo");
    const std::string user = installerScript(plan);
    EXPECT_NE(user.find("RequestExecutionLevel user\n"), std::string::npos);
    EXPECT_NE(user.find("  StrCpy $INSTDIR \"$LOCALAPPDATA\\Programs\\Demo\"\n"), std::string::npos);
    EXPECT_EQ(user.find("SetRegView"), std::string::npos);
    EXPECT_EQ(user.find("HKLM"), std::string::npos);
    EXPECT_EQ(user.find("$DESKTOP"), std::string::npos);
    plan.allUsers = true;
    const std::string all = installerScript(plan);
    EXPECT_NE(all.find("RequestExecutionLevel admin\n"), std::string::npos);
    EXPECT_NE(all.find("  StrCpy $INSTDIR \"$PROGRAMFILES\\Demo\"\n"), std::string::npos);
    EXPECT_EQ(all.find("HKCU"), std::string::npos);
    EXPECT_NE(all.find("SetShellVarContext all\n"), std::string::npos);
    // For all users the 64-bit view is read too, for a copy of the other width under the same id, and left
    // again before anything is written; the uninstaller keeps to the installer's own view.
    const size_t lookup = all.find("  SetRegView 64\n");
    ASSERT_NE(lookup, std::string::npos);
    EXPECT_LT(lookup, all.find("  SetRegView 32\n", lookup));
    EXPECT_LT(all.rfind("  SetRegView 32\n", all.find("FunctionEnd", lookup)), all.find("FunctionEnd", lookup));
    EXPECT_EQ(all.find("SetRegView", all.find("Function un.onInit")), std::string::npos);
    // A 64-bit launcher: the 64-bit Program Files and registry view, in the installer and the uninstaller.
    plan.wide = true;
    const std::string wide = installerScript(plan);
    EXPECT_NE(wide.find("  StrCpy $INSTDIR \"$PROGRAMFILES64\\Demo\"\n"), std::string::npos);
    const size_t uninstaller = wide.find("Function un.onInit");
    EXPECT_LT(wide.find("  SetRegView 64\n"), uninstaller);
    EXPECT_NE(wide.find("  SetRegView 64\n", uninstaller), std::string::npos);
    EXPECT_LT(wide.find("  SetRegView 32\n"), uninstaller);
    EXPECT_EQ(wide.find("  SetRegView 32\n", uninstaller), std::string::npos);
}

TEST(InstallerScript, TheShortcutsStartTheLauncherBareWhateverTheStartCommand) {
    // The start command stays in the distribution's start file: neither an
    // environment reference nor a command past a shortcut's 1,023 characters
    // reaches the script.
    InstallerPlan plan = samplePlan("Demo");
    plan.desktopShortcut = true;
    plan.command.jvmOptions = {"-Dhome=%USERPROFILE%", "-D" + std::string(1100, 'x')};
    plan.command.classPath.push_back("app/%x%.jar");
    std::string error;
    ASSERT_TRUE(checkInstallerPlan(plan, &error)) << error;
    const std::string script = installerScript(plan);
    for (const char* shortcut : {"$SMPROGRAMS", "$DESKTOP"}) {
        EXPECT_NE(script.find(std::string("  CreateShortcut \"") + shortcut +
                              "\\Demo.lnk\" \"$INSTDIR\\launch\\Demo.exe\" \"\" \"$INSTDIR\\launch\\Demo.exe\" 0 "
                              "SW_SHOWNORMAL \"\" \"Demo\"\n"),
                  std::string::npos)
            << shortcut;
    }
    EXPECT_EQ(script.find("USERPROFILE"), std::string::npos);
    EXPECT_EQ(script.find("xxxx"), std::string::npos);
    // Without a file association no command line is measured against the string limit.
    EXPECT_EQ(script.find("lengthChecked lengthChecked"), std::string::npos);
}

// A command-line tool's installer makes no Start-menu shortcut (and
// removes none) unless asked; a desktop shortcut asked for stays.
TEST(InstallerScript, AStartMenuShortcutOnlyWhenThePlanHasOne) {
    for (const bool menuShortcut : {true, false}) {
        SCOPED_TRACE(menuShortcut ? "with" : "without");
        InstallerPlan plan = samplePlan("Demo");
        plan.menuShortcut = menuShortcut;
        plan.menuGroup = menuShortcut ? "Tools" : "";
        plan.desktopShortcut = true;
        const std::string script = installerScript(plan);
        EXPECT_EQ(script.find("$SMPROGRAMS") != std::string::npos, menuShortcut) << script;
        EXPECT_NE(script.find("  CreateShortcut \"$DESKTOP\\Demo.lnk\""), std::string::npos);
        EXPECT_NE(script.find("  Delete \"$DESKTOP\\Demo.lnk\""), std::string::npos);
    }
}

// The PATH entry: the user's or the system's, recorded for the uninstaller,
// announced, and never written back from a PATH that NSIS could not read whole.
TEST(InstallerScript, ThePathEntryGoesInAndOutOfTheRightEnvironment) {
    InstallerPlan plan = samplePlan("Demo");
    EXPECT_EQ(installerScript(plan).find("Environment"), std::string::npos);
    plan.addToPath = true;
    for (const bool allUsers : {false, true}) {
        SCOPED_TRACE(allUsers ? "all users" : "one user");
        plan.allUsers = allUsers;
        const std::string script = installerScript(plan);
        const std::string environment =
            allUsers ? "HKLM \"SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment\""
                     : "HKCU \"Environment\"";
        const std::string other =
            allUsers ? "HKCU \"Environment\"" : "HKLM \"SYSTEM\\CurrentControlSet\\Control\\Session Manager";
        const size_t uninstall = script.find("Section \"Uninstall\"");
        ASSERT_NE(uninstall, std::string::npos);
        EXPECT_LT(script.find("  WriteRegExpandStr " + environment + " \"Path\" \"$R0;$INSTDIR\\launch\"\n"),
                  uninstall);
        EXPECT_NE(script.find("  WriteRegExpandStr " + environment + " \"Path\" $R2\n", uninstall), std::string::npos);
        EXPECT_EQ(script.find(other), std::string::npos);
        EXPECT_NE(script.find("\"PathEntry\" \"$INSTDIR\\launch\"\n"), std::string::npos);
        EXPECT_NE(script.find("  IntCmp $R1 ${NSIS_MAX_STRLEN} pathTooLong 0 pathTooLong\n"), std::string::npos);
        EXPECT_NE(script.find("  SetErrorLevel " + std::to_string(kExitPathTooLong) + "\n"), std::string::npos);
        EXPECT_NE(script.find("\"STR:Environment\" /TIMEOUT=5000\n", uninstall), std::string::npos);
    }
}

TEST(InstallerScript, PlansThatMakeNoInstallerAreRefused) {
    struct Case {
        const char* what;
        void (*change)(InstallerPlan*);
    };
    const Case cases[] = {
        {"empty name", [](InstallerPlan* p) { p->appName.clear(); }},
        {"empty version", [](InstallerPlan* p) { p->appVersion.clear(); }},
        {"empty publisher", [](InstallerPlan* p) { p->publisher.clear(); }},
        {"name not UTF-8", [](InstallerPlan* p) { p->appName = "Zo\xEB"; }},
        {"publisher not UTF-8", [](InstallerPlan* p) { p->publisher = "\xC3"; }},
        {"publisher past NSIS's 1023 units", [](InstallerPlan* p) { p->publisher = std::string(1024, 'P'); }},
        {"copyright past NSIS's 1023 units",
         [](InstallerPlan* p) {
             for (int i = 0; i < 512; ++i) p->copyright += "\xC3\xA9\xC3\xA9";  // 1024 units of two bytes each
         }},
        {"folder with a colon", [](InstallerPlan* p) { p->folderName = "a:b"; }},
        {"folder a device name", [](InstallerPlan* p) { p->folderName = "CON"; }},
        {"folder ending in a dot", [](InstallerPlan* p) { p->folderName = "Demo."; }},
        {"folder with the class path's separator", [](InstallerPlan* p) { p->folderName = "a;b"; }},
        {"a file where the uninstaller goes",
         [](InstallerPlan* p) {
             p->files.push_back({"files/9", "uninstall.EXE"});
         }},
        {"launcher not among the files", [](InstallerPlan* p) { p->command.launcher = "launch/Other.exe"; }},
        {"an upgrade id without braces",
         [](InstallerPlan* p) { p->upgradeId = "886313E1-3B8A-5372-9B90-0C9AEE199E5D"; }},
        {"an unknown compressor", [](InstallerPlan* p) { p->compressor = "zstd"; }},
        {"an extension with a dot",
         [](InstallerPlan* p) {
             p->associations = {{"a.b", "x"}};
         }},
        {"an empty extension",
         [](InstallerPlan* p) {
             p->associations = {{"", "x"}};
         }},
        {"an extension twice",
         [](InstallerPlan* p) {
             p->associations = {{"Demo", "x"}, {"demo", "y"}};
         }},
        {"a menu group with a slash", [](InstallerPlan* p) { p->menuGroup = "a/b"; }},
        // C:\\Users\\ + 20 + \\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\ is 84.
        {"a Start-menu folder past Windows' limit",
         [](InstallerPlan* p) { p->menuGroup = std::string(247 - 84 + 1, 'g'); }},
        {"a Start-menu shortcut past Windows' limit",
         [](InstallerPlan* p) { p->folderName = std::string(259 - 84 - 4 + 1, 'f'); }},
        {"a path past Windows' limit under the default folder",
         [](InstallerPlan* p) {
             p->files.push_back({"files/9", "app/" + std::string(200, 'x') + ".jar"});
         }},
    };
    std::string error;
    ASSERT_TRUE(checkInstallerPlan(samplePlan("Demo"), &error)) << error;
    InstallerPlan longest = samplePlan("Demo");
    // C:\\Users\\ + 20 + \\AppData\\Local\\Programs\\Demo\\ leaves 259 - 58 for the path under it.
    longest.files.push_back({"files/9", "app/" + std::string(259 - 58 - 4, 'x')});
    longest.associations = {{"demo", "Demo file"}, {"x_1-y", ""}};
    longest.menuGroup = std::string(247 - 84, 'g');
    // A publisher as long as NSIS's strings, counted in UTF-16 units, not bytes.
    longest.publisher.clear();
    for (int i = 0; i < 1023; ++i) longest.publisher += "\xC3\xA9";
    EXPECT_TRUE(checkInstallerPlan(longest, &error)) << error;
    longest.files.back().target += "x";
    EXPECT_FALSE(checkInstallerPlan(longest, &error));
    EXPECT_NE(error.find("app\\xxx"), std::string::npos) << error;
    for (const Case& c : cases) {
        InstallerPlan plan = samplePlan("Demo");
        c.change(&plan);
        error.clear();
        EXPECT_FALSE(checkInstallerPlan(plan, &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

}  // namespace
