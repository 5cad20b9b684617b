#pragma once
// The keys of the preferences file, each written once here for every part that reads or
// writes it (the settings controller, the meter's start-up configuration).
namespace vlm::app::prefkey {

inline constexpr char kThemeMode[] = "themeMode";
inline constexpr char kSeed[] = "seed";
inline constexpr char kMeterEnabled[] = "meterEnabled";
inline constexpr char kMeterBits[] = "meterBits";
inline constexpr char kIconMode[] = "iconMode";
inline constexpr char kLockScreen[] = "lockScreen";
inline constexpr char kTaskbarMeter[] = "taskbarMeter";
inline constexpr char kNotifStyle[] = "notifStyle";
inline constexpr char kTestSeconds[] = "testSeconds";
inline constexpr char kTestUnit[] = "testUnit";
inline constexpr char kWarnOnMobile[] = "warnOnMobile";
inline constexpr char kOnboarded[] = "onboarded";
// Retired: removed at start.
inline constexpr char kAmoled[] = "amoled";

}  // namespace vlm::app::prefkey
