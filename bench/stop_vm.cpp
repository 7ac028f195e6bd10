// A stand-in VM library for timing the launcher's own start-up: it exports
// JNI_CreateJavaVM and ends the process there, so a whole run measures
// everything the launcher does before it hands over to the VM.
#include <cstdlib>

extern "C" __attribute__((visibility("default"))) int JNI_CreateJavaVM(void**, void**, void*) { std::_Exit(0); }
