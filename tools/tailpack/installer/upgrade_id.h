// Name-based UUIDs (version 5, SHA-1): the same name in the same namespace
// always gives the same UUID, so an identifier derived from an application's
// name and publisher stays the same from one build to the next.
#pragma once

#include <array>
#include <cstdint>
#include <string>

// The SHA-1 digest of the bytes.
std::array<uint8_t, 20> sha1Digest(const std::string& bytes);

// The version-5 UUID of the name in the namespace (16 bytes), as
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in capitals, as Windows writes one.
std::string nameUuid(const std::array<uint8_t, 16>& space, const std::string& name);

// Whether the text is a UUID in braces as nameUuid writes one (either case of
// the hex digits); `canonical` gets it in capitals.
bool parseBracedUuid(const std::string& text, std::string* canonical);

// A random (version-4) UUID, written as nameUuid writes one.
std::string randomUuid();

// The sixteen bytes of a UUID as parseBracedUuid gives one.
std::array<uint8_t, 16> uuidBytes(const std::string& canonical);
