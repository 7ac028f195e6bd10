// The optional header's Subsystem: whether Windows starts the image as a
// windowed (GUI) program, without standard streams and without waiting in
// cmd, or as a console (CUI) program, attached to its caller's console (or
// given one of its own) and waited for. The same code serves both.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// "console" or "GUI" for the two subsystems a launcher is built as, else
// "subsystem N".
std::string peSubsystemText(uint16_t subsystem);

// Sets the image's Subsystem to `subsystem` (kSubsystemWindowsGui or
// kSubsystemWindowsConsole) and stores a fresh CheckSum, also where the field
// was zero: the image is a new program, and a checked sum is what it claims.
// False with a reason for bytes that are not a PE image.
bool setPeSubsystem(std::vector<unsigned char>* file, uint16_t subsystem, std::string* error);
