/*
 * Calls and replies between the two ends of a messenger pair are checked on a hand-driven task
 * queue. Sending only queues a task; the handler runs when the test turns the loop, and its answer
 * is queued again for a later turn, so no callback runs inside invokeMethod. Channels find each
 * other by name and by being on opposite ends of the pair. Each test therefore sets its handlers,
 * sends, runs the loop and only then looks at the results.
 */
#include <gtest/gtest.h>

#include "channel/method_channel.h"
#include "channel/task_queue.h"

using namespace vlm;

namespace {

// The pair posts into the loop, so the loop is declared first: members are destroyed in reverse
// order, and the pair is gone before its queue.
struct ChannelFixture : ::testing::Test {
  TaskQueue loop;
  MessengerPair pair{loop.poster()};
};

}  // namespace

TEST_F(ChannelFixture, CallReachesHandlerAndReplyArrivesOnALaterTurn) {
  MethodChannel host(pair.host(), "vlm/desktop");
  MethodChannel app(pair.app(), "vlm/desktop");
  std::vector<std::string> events;
  host.setMethodCallHandler([&](const MethodCall& call, MethodResult result) {
    events.push_back("handler " + call.method);
    auto size = findKey(call.arguments, "size");
    ASSERT_NE(size, nullptr);
    result.success(int32_t(*size->asInteger() * 2));
    events.push_back("handler returned");
  });

  std::optional<MethodResponse> got;
  app.invokeMethod("trayIconSize", EncodableMap{{"size", 16}}, [&](MethodResponse r) {
    events.push_back("reply");
    got = std::move(r);
  });
  events.push_back("send returned");
  // At this point the call is only queued, which lets callers finish their own state changes
  // before any handler can react.
  EXPECT_EQ(events, (std::vector<std::string>{"send returned"}));

  loop.runOneTurn();  // delivers the call
  EXPECT_FALSE(got.has_value()) << "a reply must not arrive in the handler's turn";
  loop.runUntilIdle();
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->kind, MethodResponse::Kind::Success);
  // The argument 16 is doubled by the handler, so 32 also shows that the value crossed in both
  // directions.
  EXPECT_EQ(got->result, EncodableValue(32));
  EXPECT_EQ(events, (std::vector<std::string>{"send returned", "handler trayIconSize", "handler returned", "reply"}));
}

TEST_F(ChannelFixture, RepliesOfEveryKind) {
  MethodChannel host(pair.host(), "vlm/desktop");
  host.setMethodCallHandler([](const MethodCall& call, MethodResult result) {
    if (call.method == "ok")
      result.success();
    else if (call.method == "fail")
      result.error("E", "broken");
    else if (call.method == "drop")
      return;  // dropped without an answer
    else
      result.notImplemented();
  });
  MethodChannel app(pair.app(), "vlm/desktop");
  std::map<std::string, MethodResponse> got;
  // The name is captured by value because the replies arrive after the loop has moved on.
  for (const char* m : {"ok", "fail", "drop", "Ok"})
    app.invokeMethod(m, {}, [&got, m](MethodResponse r) { got[m] = std::move(r); });
  loop.runUntilIdle();
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got["ok"].kind, MethodResponse::Kind::Success);
  EXPECT_TRUE(got["ok"].result.isNull());
  EXPECT_EQ(got["fail"].kind, MethodResponse::Kind::Error);
  EXPECT_EQ(got["fail"].error.code, "E");
  EXPECT_EQ(got["fail"].error.message, "broken");
  EXPECT_EQ(got["drop"].kind, MethodResponse::Kind::NoAnswer);
  EXPECT_EQ(got["Ok"].kind, MethodResponse::Kind::NotImplemented) << "method names are case-sensitive";
}

TEST_F(ChannelFixture, NoHandlerMeansNoAnswer) {
  MethodChannel app(pair.app(), "vlm/desktop");
  // This handler is on the caller's own end and under another name, so it must not pick up the
  // call sent to the host.
  MethodChannel hostSameSide(pair.app(), "vlm/other");
  hostSameSide.setMethodCallHandler([](const MethodCall&, MethodResult r) { r.success(true); });
  std::optional<MethodResponse> got;
  app.invokeMethod("windowShown", {}, [&](MethodResponse r) { got = std::move(r); });
  loop.runUntilIdle();
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->kind, MethodResponse::Kind::NoAnswer);

  // A removed handler behaves the same.
  MethodChannel host(pair.host(), "vlm/desktop");
  host.setMethodCallHandler([](const MethodCall&, MethodResult r) { r.success(true); });
  // An empty function unregisters the handler set just before.
  host.setMethodCallHandler({});
  got.reset();
  app.invokeMethod("windowShown", {}, [&](MethodResponse r) { got = std::move(r); });
  loop.runUntilIdle();
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->kind, MethodResponse::Kind::NoAnswer);
}

TEST_F(ChannelFixture, HostToAppCallsAndAnswersOnlyOnce) {
  MethodChannel app(pair.app(), "vlm/desktop");
  int calls = 0;
  app.setMethodCallHandler([&](const MethodCall& call, MethodResult result) {
    ++calls;
    EXPECT_EQ(call.method, "menu");
    EXPECT_EQ(call.arguments, EncodableValue(EncodableMap{{"id", "quit"}}));
    // The first answer wins and later ones are dropped, so a handler with several exits cannot
    // make the caller's callback run twice.
    result.success(1);
    result.success(2);  // ignored
    result.error("late");
  });
  MethodChannel host(pair.host(), "vlm/desktop");
  int replies = 0;
  MethodResponse last;
  host.invokeMethod("menu", EncodableMap{{"id", "quit"}}, [&](MethodResponse r) {
    ++replies;
    last = std::move(r);
  });
  // Without a reply callback the handler still runs, which is why two calls but only one reply are
  // counted.
  host.invokeMethod("menu", EncodableMap{{"id", "quit"}});  // fire and forget
  loop.runUntilIdle();
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(replies, 1);
  EXPECT_EQ(last.result, EncodableValue(1));
}

TEST_F(ChannelFixture, MalformedBytesGetAnErrorReply) {
  MethodChannel host(pair.host(), "vlm/desktop");
  bool handled = false;
  host.setMethodCallHandler([&](const MethodCall&, MethodResult r) {
    handled = true;
    r.success();
  });
  std::optional<ByteList> reply;
  // Sends raw bytes past the method codec: tag 7 announces a text of 9 bytes, but only one
  // follows. Decoding fails before the handler is reached, and the sender still gets an error
  // envelope rather than silence.
  pair.app().send("vlm/desktop", ByteList{7, 9, 'x'}, [&](std::optional<ByteList> b) { reply = std::move(b); });
  loop.runUntilIdle();
  EXPECT_FALSE(handled);
  ASSERT_TRUE(reply.has_value());
  auto env = StandardMethodCodec::decodeEnvelope(*reply);
  ASSERT_TRUE(env);
  EXPECT_EQ(env.value->kind, MethodEnvelope::Kind::Error);
}

// The queue outlives the pair and still holds the delivery task when the pair is destroyed.
// Running that task must neither touch the dead pair nor call the reply callback.
TEST(MessengerPair, PendingTasksAfterDestructionDoNothing) {
  TaskQueue loop;
  bool replied = false;
  {
    MessengerPair pair(loop.poster());
    MethodChannel app(pair.app(), "c");
    app.invokeMethod("m", {}, [&](MethodResponse) { replied = true; });
  }
  loop.runUntilIdle();
  EXPECT_FALSE(replied);
}
