// The imports of a real jvm.dll that are not known DLLs, for the test VM
// variant that has them (testvm/deps/jvm.dll): the C runtime's
// vcruntime140.dll, VERSION.dll and WSOCK32.dll, all the project's stand-ins.
extern "C" __declspec(dllimport) int testvm_vcruntime140();
extern "C" __declspec(dllimport) int testvm_version();
extern "C" __declspec(dllimport) int testvm_wsock32();

// Exported, so that the linker keeps the imports.
extern "C" __declspec(dllexport) int testvm_dependencies() {
    return testvm_vcruntime140() + testvm_version() + testvm_wsock32();
}
