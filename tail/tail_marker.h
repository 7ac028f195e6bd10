// The 128-byte marker that opens the wrapper tail.
#pragma once

#include <cstddef>
#include <vector>

#include "tail/byte_source.h"

constexpr size_t kTailMarkerSize = 128;

// Assembles the marker at run time. The image keeps its bytes transformed, so
// that no built executable holds a copy that the scan could stop at.
std::vector<unsigned char> buildTailMarker();

// Consumes the stream up to and including the first complete occurrence of
// `marker`; true when found (the stream then stands at the first field),
// false when the stream ends first.
bool findTailMarker(ByteSource& source, const std::vector<unsigned char>& marker);
