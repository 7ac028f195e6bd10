// A loadable jvm.dll that lacks the JNI_CreateJavaVM export, for the
// launcher's test of a broken runtime.
#include <windows.h>

extern "C" __declspec(dllexport) int testvmWithoutCreate() { return 0; }

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
