// Owners of what the platform table opens, so that every path out of a
// function closes it once.
#pragma once

#include <cstdio>

#include "platform/platform.h"

// A file from platform().openFile, closed with the C runtime's fclose.
class OpenFile {
public:
    explicit OpenFile(FILE* file) : file_(file) {}
    ~OpenFile() {
        if (file_ != nullptr) std::fclose(file_);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    FILE* get() const { return file_; }
    explicit operator bool() const { return file_ != nullptr; }

private:
    FILE* file_;
};

// A listing from platform().openDir, ended through the table's closeDir.
class OpenDir {
public:
    explicit OpenDir(DirStream* stream) : stream_(stream) {}
    ~OpenDir() {
        if (stream_ != nullptr) platform().closeDir(stream_);
    }
    OpenDir(const OpenDir&) = delete;
    OpenDir& operator=(const OpenDir&) = delete;

    DirStream* get() const { return stream_; }
    explicit operator bool() const { return stream_ != nullptr; }

private:
    DirStream* stream_;
};
