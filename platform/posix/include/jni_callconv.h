// JNI's calling convention elsewhere: the system's C convention.
#pragma once

#define LAUNCHER_JNICALL
