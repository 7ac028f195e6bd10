// Java's "modified UTF-8", the encoding that JNI's NewStringUTF and FindClass
// expect.
#pragma once

#include <string>

// Re-encodes UTF-8 text as modified UTF-8: U+0000 takes two bytes (C0 80) and
// a character beyond U+FFFF becomes its UTF-16 surrogate pair, each half
// encoded on its own in three bytes, as the JNI specification describes; all
// other characters keep their bytes. Input that is not UTF-8 (a stray
// continuation byte, a cut or overlong sequence, an encoded surrogate, a value
// beyond U+10FFFF) becomes U+FFFD, one for each maximal ill-formed part, as
// Java's own UTF-8 decoder replaces it; the result is always valid.
std::string modifiedUtf8FromUtf8(const std::string& utf8);

// The reverse, for text the VM hands back (GetStringUTFChars): the one-,
// two- and three-byte forms become UTF-16 code units (C0 80 is U+0000), a
// surrogate pair is joined into its character and an unpaired half, like any
// byte the forms do not allow, becomes U+FFFD; the result is valid UTF-8.
std::string utf8FromModifiedUtf8(const std::string& modified);
