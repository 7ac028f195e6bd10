// JNI's calling convention on 64-bit Windows: the system has one calling
// convention, so JNI functions need no mark.
#pragma once

#define LAUNCHER_JNICALL
