#include "tools/tailpack/files/windows_names.h"

std::string lowerCase(std::string text) {
    for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return text;
}

bool endsWithExe(const std::string& name) {
    const size_t extension = 4;  // ".exe"
    return name.size() > extension && lowerCase(name.substr(name.size() - extension)) == ".exe";
}
