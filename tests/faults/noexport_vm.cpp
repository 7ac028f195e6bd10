// A shared library that loads like a VM library but lacks JNI_CreateJavaVM.
extern "C" __attribute__((visibility("default"))) int JNI_GetDefaultJavaVMInitArgs(void*) { return -1; }
