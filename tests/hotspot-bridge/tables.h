// The JNIEnv and JavaVM the Windows side gets: tables of the bridge's own
// whose entries forward to HotSpot's, in the Windows calling convention. Only
// the entries the launcher calls are forwarded; every other one names its slot
// on standard error and ends the process with kUnbridgedSlotExitCode.
#pragma once

#include "tests/hotspot-bridge/bridge_jni.h"

namespace bridge {

constexpr int kUnbridgedSlotExitCode = 88;

// A bridge handle: the word the Windows side sees, then HotSpot's handle.
struct BridgedHandle {
    void* const* functions;
    Handle* hotSpot;
};

// The process's one VM and the env of the thread that created it.
BridgedHandle* bridgedVm(Handle* hotSpotVm);
BridgedHandle* bridgedEnv(Handle* hotSpotEnv);

// The bridged VM when one was made, else nullptr.
BridgedHandle* existingBridgedVm();

}  // namespace bridge
