// Loading a library whose imports come only from its own surroundings.
#pragma once

// The platform table's loadLibrary: `path` and `dependencyFolder` in UTF-8.
// A library's imports that are not known DLLs (a VM's vcruntime140.dll,
// msvcr100.dll, VERSION.dll, WSOCK32.dll) would otherwise be taken from the
// launcher's own folder first, before the DLL search directory, and from the
// current directory.
void* win32LoadLibrary(const char* path, const char* dependencyFolder);
