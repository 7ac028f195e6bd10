// Java's "modified UTF-8", the encoding that JNI's NewStringUTF expects.
#pragma once

#include <string>

// Encodes UTF-16 code units one by one: U+0000 takes two bytes (C0 80) and each
// half of a surrogate pair takes three, as the JNI specification describes.
std::string encodeModifiedUtf8(const std::u16string& units);
