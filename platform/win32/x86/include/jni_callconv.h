// JNI's calling convention on 32-bit Windows: __stdcall for every function but
// the variadic ones.
#pragma once

#define LAUNCHER_JNICALL __attribute__((stdcall))
