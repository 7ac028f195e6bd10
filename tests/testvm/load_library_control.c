/* The control of the DLL search tests: loads the library given as its first
   argument as a launcher without the search flags does (the second argument
   as the DLL search directory, then a plain LoadLibrary), and says whether
   it loaded. */
#include <stdio.h>
#include <windows.h>

int main(int argc, char** argv) {
    if (argc != 3) {
        fputs("usage: load_library_control LIBRARY DLL-DIRECTORY\n", stderr);
        return 2;
    }
    SetDllDirectoryA(argv[2]);
    HMODULE library = LoadLibraryA(argv[1]);
    printf("control: %s\n", library != NULL ? "loaded" : "not loaded");
    return library != NULL ? 0 : 1;
}
