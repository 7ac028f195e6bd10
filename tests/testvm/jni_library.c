/* A JNI library of the runtime's bin folder that imports the runtime's C++
   runtime by name (msvcp140.dll), as the JDK's own JNI libraries do; the test
   VM loads it by full path after the launcher has loaded the VM library, as
   System.loadLibrary would. */
__declspec(dllimport) int testvm_msvcp140(void);

__declspec(dllexport) int testvm_jni_library(void) { return testvm_msvcp140(); }
