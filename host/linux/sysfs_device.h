#pragma once
// What sysfs and the kernel's version tell about the device behind a network interface.
// Qt-free.
#include <string>

namespace vlm::host {

// True when the kernel's link messages carry the parent device (Linux 5.16 and later);
// before that, sysfs tells.
bool KernelReportsParentDevice();
// The interface has a device link in sysfs: it belongs to a hardware device.
bool SysfsHasDevice(const std::string& name);
// DEVTYPE of the interface's device ("wlan", "wwan"), from its uevent file; empty when none.
std::string SysfsDevType(const std::string& name);

}  // namespace vlm::host
