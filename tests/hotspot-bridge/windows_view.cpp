#include "tests/hotspot-bridge/windows_view.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace bridge {

namespace {

constexpr const char kClassPathOption[] = "-Djava.class.path=";

std::u16string wideFromCodePage(const std::string& text) {
    if (text.empty()) return std::u16string();
    int length = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::u16string wide(static_cast<size_t>(length), u'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), reinterpret_cast<WCHAR*>(&wide[0]),
                        length);
    return wide;
}

std::string utf8FromWide(const std::u16string& wide) {
    if (wide.empty()) return std::string();
    const auto* data = reinterpret_cast<const WCHAR*>(wide.data());
    int size = static_cast<int>(wide.size());
    int length = WideCharToMultiByte(CP_UTF8, 0, data, size, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, data, size, &text[0], length, nullptr, nullptr);
    return text;
}

// The Unix path of a Windows path; the text itself when Wine has none for it
// (HotSpot then finds nothing there, as a Windows VM would not).
std::string unixPath(const std::string& windowsPath) {
    if (windowsPath.empty()) return windowsPath;
    std::u16string wide = wideFromCodePage(windowsPath);
    char* converted = wine_get_unix_file_name(reinterpret_cast<const WCHAR*>(wide.c_str()));
    if (converted == nullptr) return utf8FromWide(wide);
    std::string path = converted;
    HeapFree(GetProcessHeap(), 0, converted);
    return path;
}

std::string unixClassPath(const std::string& windowsList) {
    std::string list;
    size_t start = 0;
    while (true) {
        size_t end = windowsList.find(';', start);
        std::string entry = windowsList.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (start != 0) list += ':';
        list += unixPath(entry);
        if (end == std::string::npos) return list;
        start = end + 1;
    }
}

void mirror(const char16_t* windowsName, const char* unixName) {
    const auto* name = reinterpret_cast<const WCHAR*>(windowsName);
    SetLastError(0);
    DWORD length = GetEnvironmentVariableW(name, nullptr, 0);
    if (length == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) {
        unsetenv(unixName);
        return;
    }
    std::u16string value(length, u'\0');
    DWORD copied = length == 0 ? 0 : GetEnvironmentVariableW(name, reinterpret_cast<WCHAR*>(&value[0]), length);
    value.resize(copied < length ? copied : 0);
    setenv(unixName, utf8FromWide(value).c_str(), 1);
}

}  // namespace

std::string hotSpotOption(const char* windowsOption) {
    const size_t prefix = sizeof kClassPathOption - 1;
    if (std::strncmp(windowsOption, kClassPathOption, prefix) == 0) {
        return kClassPathOption + unixClassPath(windowsOption + prefix);
    }
    return utf8FromWide(wideFromCodePage(windowsOption));
}

void mirrorJavaOptionVariables() {
    mirror(u"_JAVA_OPTIONS", "_JAVA_OPTIONS");
    mirror(u"JAVA_TOOL_OPTIONS", "JAVA_TOOL_OPTIONS");
}

}  // namespace bridge
