// The `show` command's work on bytes: the tail as the launcher reads it, the
// further strings after it, and the two ways of printing them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tail/tail_record.h"
#include "tools/tailpack/wrapper/input_layout.h"

struct TooLongField {
    size_t field = 0;      // index into the field table
    size_t readBytes = 0;  // bytes the launcher stored before its warning
};

struct TailView {
    bool found = false;
    uint64_t offset = 0;  // the marker's first byte
    ExecutableKind kind = ExecutableKind::other;
    bool signedImage = false;
    TailRecord record;                  // exactly what the launcher reads
    std::vector<TooLongField> tooLong;  // fields the launcher warns about; later fields are shifted
    std::vector<std::string> extras;    // strings after the ten fields, up to the certificate table or the end
    uint64_t padding = 0;               // zero bytes after the last string
};

TailView viewTail(const std::vector<unsigned char>& file);

// One "Name = value" line per field and per further string, control bytes as
// \xHH, preceded by the tail's offset and followed by any warning.
std::string formatTailText(const TailView& view);

// One JSON object. Each value is given twice: as its UTF-8 text (null when its
// bytes are not UTF-8), under "fields" and "extra", and as its bytes in hex,
// under "fields_hex" and "extra_hex".
std::string formatTailJson(const TailView& view);
