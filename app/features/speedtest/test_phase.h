#pragma once
// Where a speed test stands. Latency, download and upload are the running phases.
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace vlm::app::speedtest {
Q_NAMESPACE
// In QML: TestPhase.Latency, ...
QML_NAMED_ELEMENT(TestPhase)
enum class TestPhase { Idle = 0, Latency = 1, Download = 2, Upload = 3, Done = 4, Failed = 5 };
Q_ENUM_NS(TestPhase)
}  // namespace vlm::app::speedtest

namespace vlm::app {
using speedtest::TestPhase;

inline bool isRunningPhase(TestPhase p) {
  return p == TestPhase::Latency || p == TestPhase::Download || p == TestPhase::Upload;
}
}  // namespace vlm::app
