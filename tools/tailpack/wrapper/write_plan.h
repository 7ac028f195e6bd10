// The `write` command's work on bytes: checks the input and the values and
// gives the launcher file with its new tail.
#pragma once

#include <string>
#include <vector>

#include "tail/tail_record.h"

struct WriteRequest {
    TailRecord record;                // absent fields are empty
    std::vector<std::string> extras;  // strings after the ten fields
    bool replace = false;             // cut off a tail the input already carries
    bool stripSignature = false;      // remove an Authenticode certificate table first
    bool force = false;               // accept an unexpected kind of file or unknown trailing data
};

// Fills `output` with the input's image (signature removed, old tail cut off
// as asked), the tail and, for a Windows image, zero bytes up to the next
// multiple of 8, where a signing tool would put its table. The result is read
// back with the launcher's own reader before it is accepted. False with the
// refusal's reason, leaving `output` empty.
bool planWrite(const std::vector<unsigned char>& input, const WriteRequest& request, std::vector<unsigned char>* output,
               std::string* error);

// Whether every value and further string reads back unchanged; false with
// the first refusal.
bool checkWriteValues(const WriteRequest& request, std::string* error);
