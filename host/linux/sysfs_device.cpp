#include "linux/sysfs_device.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace vlm::host {
namespace {

// An interface name is one path component: nothing that could lead out of its folder.
bool plainName(const std::string& name) {
  return !name.empty() && name.find('/') == std::string::npos && name != "." && name != "..";
}

}  // namespace

bool KernelReportsParentDevice() {
  // IFLA_PARENT_DEV_NAME arrived in Linux 5.16; before it, the device link in sysfs tells.
  static const bool reports = [] {
    utsname u{};
    int major = 0, minor = 0;
    if (::uname(&u) != 0 || std::sscanf(u.release, "%d.%d", &major, &minor) != 2) return true;
    return major > 5 || (major == 5 && minor >= 16);
  }();
  return reports;
}

bool SysfsHasDevice(const std::string& name) {
  if (!plainName(name)) return false;
  struct stat st {};
  return ::stat(("/sys/class/net/" + name + "/device").c_str(), &st) == 0;
}

std::string SysfsDevType(const std::string& name) {
  if (!plainName(name)) return {};
  const int fd = ::open(("/sys/class/net/" + name + "/uevent").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  char buf[1024];
  const ssize_t n = ::read(fd, buf, sizeof buf - 1);
  ::close(fd);
  if (n <= 0) return {};
  buf[n] = 0;
  const char* p = buf;
  while (p && *p) {
    if (std::strncmp(p, "DEVTYPE=", 8) == 0) {
      const char* end = std::strchr(p, '\n');
      return std::string(p + 8, end ? static_cast<size_t>(end - p - 8) : std::strlen(p + 8));
    }
    p = std::strchr(p, '\n');
    if (p) ++p;
  }
  return {};
}

}  // namespace vlm::host
