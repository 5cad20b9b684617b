// A short message with an action ("Undo"): pressing it reports that message only, and any
// later message leaves nothing to press.
#include <gtest/gtest.h>

#include <vector>

#include "widgets/toast.h"

// The toast holder is one shared instance, so state set here outlives the test body. The order
// matters: press, press again while hidden, then replace.
TEST(ToastAction, AnActionReportsItsOwnMessageAndALaterMessageDropsIt) {
  auto& toasts = vlm::app::Toasts::instance();
  std::vector<int> triggered;
  // The slot captures a local vector by reference while the sender outlives the test, so this
  // connection must be cut before the vector goes away.
  auto conn =
      QObject::connect(&toasts, &vlm::app::Toasts::actionTriggered, [&](int serial) { triggered.push_back(serial); });
  const int first = toasts.showWithAction(QStringLiteral("Test deleted"), QStringLiteral("Undo"));
  EXPECT_EQ(toasts.action(), "Undo");
  EXPECT_TRUE(toasts.showing());
  toasts.triggerAction();
  ASSERT_EQ(triggered.size(), 1u);
  EXPECT_EQ(triggered[0], first);
  EXPECT_FALSE(toasts.showing()) << "pressing the action hides the message";
  toasts.triggerAction();
  EXPECT_EQ(triggered.size(), 1u) << "a hidden message has no action to press";

  // Starts with an action again so that the plain message has something to drop.
  toasts.showWithAction(QStringLiteral("Test deleted"), QStringLiteral("Undo"));
  toasts.show(QStringLiteral("Result copied"));
  EXPECT_TRUE(toasts.action().isEmpty()) << "a plain message carries no action";
  toasts.triggerAction();
  EXPECT_EQ(triggered.size(), 1u);
  // Leaves the shared instance hidden for whatever runs next.
  toasts.hide();
  QObject::disconnect(conn);
}
