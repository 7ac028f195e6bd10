// The `stamp` command: writes the application's names into the Windows
// launcher's version block.
#pragma once

// Takes the arguments after the command's name; returns the exit code.
int runStampCommand(int argc, char** argv);
