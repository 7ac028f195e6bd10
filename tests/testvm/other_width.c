/* A library of the other processor width than the launcher under test (built
 * with the other mingw-w64 compiler), standing in for a runtime of the wrong
 * width dropped beside the launcher: it exports what a VM library exports and
 * is never meant to load. */
__declspec(dllexport) int JNI_CreateJavaVM(void** vm, void** env, void* args) {
    (void)vm;
    (void)env;
    (void)args;
    return -1;
}
