// Makes System.exit's code the Windows process's exit code, as it is with
// HotSpot on Windows.
#pragma once

#include "tests/hotspot-bridge/bridge_jni.h"

namespace bridge {

// HotSpot on Windows ends the process through its C runtime's exit, so that
// GetExitCodeProcess (cmd's %ERRORLEVEL%, a waiting parent) sees the code.
// The Linux HotSpot ends it with the Linux exit, of which Wine's server never
// hears: a Windows parent would see 0. The returned option (HotSpot's "exit"
// hook) hands the code to a Wine thread started here, which ends the process
// through Windows. Called on a Wine thread, before the VM is created.
JavaVMOption windowsExitOption();

}  // namespace bridge
