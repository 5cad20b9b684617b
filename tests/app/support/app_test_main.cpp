// GoogleTest main of the app library's tests: the Qt application first, and frame pacing off,
// so that paced tickers tick on the frames a test drives instead of waiting for the gate's
// timer (the pacing tests switch it on for themselves).
#include <gtest/gtest.h>

#include <QApplication>

#include "core/frame_pacing.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  vlm::app::FramePacing::setEnabled(false);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
