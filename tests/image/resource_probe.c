/* Reads a program's identity the way Windows itself does: the version block
   through the version API and icon group 1000 through the resource loader,
   which picks an image for each size and makes an icon of it. Built with the
   launcher's own resources, so that a stamped copy of it reports what
   stamping wrote into its own image and shows that the loader still starts
   it. Prints one line per finding:

     file_version 3.1.4.1592
     product_version 1.0.0.0
     string ProductName=Acme Draw
     group_images 5
     icon 16 id=1 16x16

   Without an argument it reads itself, otherwise the named file. */
#include <stdio.h>
#include <wchar.h>
#include <windows.h>

static void printUtf8(const wchar_t* text) {
    char buffer[1024];
    int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, buffer, sizeof buffer, NULL, NULL);
    fputs(length > 0 ? buffer : "?", stdout);
}

static void printVersion(const char* name, DWORD ms, DWORD ls) {
    printf("%s %lu.%lu.%lu.%lu\n", name, (unsigned long)HIWORD(ms), (unsigned long)LOWORD(ms),
           (unsigned long)HIWORD(ls), (unsigned long)LOWORD(ls));
}

static int probeVersion(const wchar_t* path) {
    static const wchar_t* const keys[] = {L"ProductName", L"FileDescription", L"FileVersion", L"ProductVersion",
                                          L"CompanyName"};
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeW(path, &ignored);
    if (size == 0) {
        printf("version_error %lu\n", (unsigned long)GetLastError());
        return 1;
    }
    void* block = HeapAlloc(GetProcessHeap(), 0, size);
    if (block == NULL || !GetFileVersionInfoW(path, 0, size, block)) {
        printf("version_error %lu\n", (unsigned long)GetLastError());
        return 1;
    }
    VS_FIXEDFILEINFO* fixed = NULL;
    UINT fixedSize = 0;
    if (VerQueryValueW(block, L"\\", (void**)&fixed, &fixedSize) && fixedSize >= sizeof *fixed) {
        printVersion("file_version", fixed->dwFileVersionMS, fixed->dwFileVersionLS);
        printVersion("product_version", fixed->dwProductVersionMS, fixed->dwProductVersionLS);
    }
    for (size_t i = 0; i < sizeof keys / sizeof keys[0]; ++i) {
        wchar_t query[128];
        swprintf(query, 128, L"\\StringFileInfo\\040904B0\\%ls", keys[i]);
        wchar_t* value = NULL;
        UINT units = 0;
        if (VerQueryValueW(block, query, (void**)&value, &units)) {
            fputs("string ", stdout);
            printUtf8(keys[i]);
            fputs("=", stdout);
            printUtf8(value);
            fputs("\n", stdout);
        }
    }
    HeapFree(GetProcessHeap(), 0, block);
    return 0;
}

static int probeIcons(HMODULE module) {
    static const int sizes[] = {16, 24, 32, 48, 64, 256};
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1000), (LPCWSTR)RT_GROUP_ICON);
    if (found == NULL) {
        printf("group_error %lu\n", (unsigned long)GetLastError());
        return 1;
    }
    BYTE* group = (BYTE*)LockResource(LoadResource(module, found));
    if (group == NULL || SizeofResource(module, found) < 6) {
        printf("group_error unreadable\n");
        return 1;
    }
    printf("group_images %u\n", (unsigned)((WORD*)group)[2]);
    for (size_t i = 0; i < sizeof sizes / sizeof sizes[0]; ++i) {
        int size = sizes[i];
        int id = LookupIconIdFromDirectoryEx(group, TRUE, size, size, LR_DEFAULTCOLOR);
        HRSRC image = id == 0 ? NULL : FindResourceW(module, MAKEINTRESOURCEW(id), (LPCWSTR)RT_ICON);
        BYTE* bits = image == NULL ? NULL : (BYTE*)LockResource(LoadResource(module, image));
        HICON icon = bits == NULL ? NULL
                                  : CreateIconFromResourceEx(bits, SizeofResource(module, image), TRUE, 0x00030000, 0,
                                                             0, LR_DEFAULTCOLOR);
        ICONINFO info;
        BITMAP bitmap;
        if (icon == NULL || !GetIconInfo(icon, &info) || !GetObjectW(info.hbmMask, sizeof bitmap, &bitmap)) {
            printf("icon %d id=%d none\n", size, id);
            continue;
        }
        /* A mask without a colour bitmap holds both halves one above the other. */
        int height = info.hbmColor == NULL ? bitmap.bmHeight / 2 : bitmap.bmHeight;
        printf("icon %d id=%d %dx%d\n", size, id, (int)bitmap.bmWidth, height);
        DeleteObject(info.hbmMask);
        if (info.hbmColor != NULL) DeleteObject(info.hbmColor);
        DestroyIcon(icon);
    }
    return 0;
}

int main(void) {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    wchar_t self[MAX_PATH];
    const wchar_t* path = self;
    HMODULE module = GetModuleHandleW(NULL);
    if (argv != NULL && argc > 1) {
        path = argv[1];
        module = LoadLibraryExW(path, NULL, LOAD_LIBRARY_AS_DATAFILE);
        if (module == NULL) {
            printf("load_error %lu\n", (unsigned long)GetLastError());
            return 1;
        }
    } else if (GetModuleFileNameW(NULL, self, MAX_PATH) == 0) {
        return 1;
    }
    int failed = probeVersion(path);
    failed |= probeIcons(module);
    fflush(stdout);
    return failed;
}
