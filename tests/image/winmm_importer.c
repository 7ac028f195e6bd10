/* Imports timeGetTime from winmm.dll the ordinary way, through the import
   table: the image tests' control that a winmm.dll planted beside a program
   that imports it statically is loaded. */
#include <stdio.h>
#include <windows.h> /* with mmsystem.h: not lean */

int main(void) {
    DWORD now = timeGetTime();
    printf("winmm importer ran (%lu)\n", (unsigned long)(now != 0));
    return 0;
}
