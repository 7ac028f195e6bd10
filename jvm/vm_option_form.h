// Which option strings the VM itself parses. The launcher hands every JVM
// option to JNI_CreateJavaVM unchanged; the java command's own options
// (-jar, -server, -splash:, the two-word --add-opens X) and mistyped ones mean
// nothing there: the VM passes over them or refuses to start, and the user
// only sees that the option had no effect or "Create Java VM Failed!".
#pragma once

#include <string>

// True when `option` has one of the forms the VM parses: -D<name>..., -X...
// (-XX:, -Xbootclasspath/a:, ...), the assertion switches (-ea, -da with or
// without ":...", -esa, -dsa and their long spellings), -verbose and
// -verbose:..., -agentlib:, -agentpath:, -javaagent:, --enable-preview and the
// one-word module options (--add-opens=..., --module-path=..., ...).
bool isVmOptionForm(const std::string& option);
