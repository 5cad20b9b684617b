// ShareImage on fake hooks: what each action hands on, how each answer of the meter ends it
// (close, message, both or neither), one action at a time, and a late answer after the dialog
// went away.
#include <gtest/gtest.h>

#include "qt_printers.h"

#include <QFuture>
#include <QPromise>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSemaphore>
#include <QSignalSpy>
#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>

#include <qcoro/qcorofuture.h>

#include "core/app_log.h"
#include "coro_test.h"
#include "features/share/png_writer.h"
#include "features/share/share_image.h"

using namespace vlm::app;
using vlm::testing::run;
using vlm::testing::spinUntil;

namespace {

// The meter and the message host as the share dialog's object sees them: records each call,
// answers as told, and can hold its answers until released.
struct FakeMeter {
  // One record serves the three actions, and a field that an action does not take keeps its
  // default. A save, for instance, fills action, png and name and leaves rgba, text and title
  // empty, the anchor unset and the size 0.
  struct Call {
    QString action;
    QByteArray png, rgba;
    QString name, text, title;
    std::optional<QRectF> anchor;
    int width = 0, height = 0;
  };
  QList<Call> calls;
  QStringList messages;
  // What share and copy return; save does not look at it and answers with savedTo.
  bool answer = true;
  // Unset, it is what save answers for a cancelled dialog, so a case for cancelling needs no
  // script.
  std::optional<QString> savedTo;
  bool fail = false;  // throws instead of answering
  // Null while answers are not held; held() looks at it once for each call.
  std::shared_ptr<QPromise<void>> gate;
  // Counted by the meter itself, so a test can still see that a call came back after the
  // ShareImage that made it is gone.
  int answered = 0;  // calls that came back (answered or thrown)

  // The lambdas capture this, so the meter must outlive the ShareImage and any call still waiting
  // in it. The tests declare the meter first for that reason.
  ShareImageHooks hooks() {
    ShareImageHooks h;
    h.shareImage = [this](QByteArray png, QString name, QString text, QString title, std::optional<QRectF> anchor) {
      return share(png, name, text, title, anchor);
    };
    h.copyImage = [this](QByteArray png, QByteArray rgba, int w, int h) { return copy(png, rgba, w, h); };
    h.saveImage = [this](QByteArray png, QString name) { return save(png, name); };
    h.showMessage = [this](QString m) { messages << m; };
    return h;
  }
  // Must come before the action whose answer is to be held: a call that has already passed held()
  // does not look at the gate again.
  void hold() {
    gate = std::make_shared<QPromise<void>>();
    gate->start();
  }
  // Valid only after hold(), as the gate is dereferenced. The gate stays set but finished, so
  // later calls run straight through. Whoever waits on it resumes from the event loop, which is
  // why tests spin after this.
  void release() { gate->finish(); }

  // The common wait of share, copy and save. Each records its call before it waits here and throws
  // or answers afterwards, so a test can observe a call that is still open.
  QCoro::Task<> held() {
    if (gate) {
      QFuture<void> open = gate->future();
      co_await open;
    }
    // Counted before the caller throws or returns, so failures count too.
    ++answered;
  }
  // Parameters are taken by value because the coroutine frame then owns them across the
  // suspension; references to the hook's arguments could dangle once the hook has returned.
  QCoro::Task<bool> share(QByteArray png, QString name, QString text, QString title, std::optional<QRectF> anchor) {
    calls.push_back({QStringLiteral("share"), png, {}, name, text, title, anchor});
    QCoro::Task<> waiting = held();
    co_await waiting;
    // Thrown after the wait, so it reaches ShareImage through the awaited task, as a late failure
    // would.
    if (fail) throw std::runtime_error("share sheet gone");
    co_return answer;
  }
  QCoro::Task<bool> copy(QByteArray png, QByteArray rgba, int width, int height) {
    Call c{QStringLiteral("copy"), png, rgba};
    // The size is set by name because name, text, title and anchor stand before it in Call and do
    // not apply to a copy.
    c.width = width;
    c.height = height;
    calls.push_back(c);
    QCoro::Task<> waiting = held();
    co_await waiting;
    if (fail) throw std::runtime_error("clipboard gone");
    co_return answer;
  }
  // Has three outcomes: a path when saved, nullopt when cancelled, and an exception when writing
  // failed.
  QCoro::Task<std::optional<QString>> save(QByteArray png, QString name) {
    calls.push_back({QStringLiteral("save"), png, {}, name});
    QCoro::Task<> waiting = held();
    co_await waiting;
    if (fail) throw std::runtime_error("disk full");
    std::optional<QString> path = savedTo;
    co_return path;
  }
};

// Date and figures are fixed, so each call describes the same card and no test depends on the
// clock.
ResultCard card() {
  return ResultCard(SpeedTestResult(QDateTime(QDate(2026, 3, 3), QTime(9, 5)), 94.27, 18.4, 12.6, 3.2, "wifi",
                                    QString("LHR"), std::nullopt, 1000),
                    TestUnit::Mbps, true);
}

// In order: the title of the share sheet, the text sent along, and the image's name, as the checks
// on the recorded calls show.
ShareTexts texts() {
  return {QStringLiteral("Share your result"), QStringLiteral("Test yours"), QStringLiteral("Card")};
}

// Counts log lines holding both the text and the warning mark. The log is shared by the whole
// process, so callers compare the counts before and after an action.
int warnings(const QString& text) {
  int n = 0;
  for (const QString& l : AppLog::instance().lines()) n += l.contains(text) && l.contains(" W ");
  return n;
}

TEST(ShareImageTest, EachActionEndsAsTheMeterAnswers) {
  // The expected messages come from ShareImage itself: the table checks which failure is reported,
  // not its wording. An unknown action is expected to report the one for saving.
  const QString shareFail = ShareImage::failureText("share"), copyFail = ShareImage::failureText("copy"),
                saveFail = ShareImage::failureText("save");
  struct Case {
    const char* name;
    const char* action;
    // Applied to a fresh meter before the action runs, so no case inherits another's answer.
    std::function<void(FakeMeter&)> script;
    bool withCard;
    bool withButton;
    // False where ShareImage must refuse by itself, such as a share without a button or a copy
    // without a card.
    bool handedOn;  // the meter was asked
    bool closes;
    QString message;  // empty: none
    bool warned;
  } cases[] = {
      {"shared", "share", [](FakeMeter&) {}, true, true, true, true, "", false},
      {"share sheet not shown", "share", [](FakeMeter& m) { m.answer = false; }, true, true, true, false, shareFail,
       false},
      {"no button to anchor the sheet", "share", [](FakeMeter&) {}, true, false, false, false, shareFail, false},
      {"share sheet throws", "share", [](FakeMeter& m) { m.fail = true; }, true, true, true, false, shareFail, true},
      {"copied", "copy", [](FakeMeter&) {}, true, true, true, true, "Image copied", false},
      {"copy refused", "copy", [](FakeMeter& m) { m.answer = false; }, true, true, true, false, copyFail, false},
      {"copy without a card", "copy", [](FakeMeter&) {}, false, true, false, false, copyFail, false},
      {"saved", "save", [](FakeMeter& m) { m.savedTo = "/home/u/Card.png"; }, true, true, true, true,
       "Saved to /home/u/Card.png", false},
      {"save cancelled", "save", [](FakeMeter&) {}, true, true, true, false, "", false},
      {"save fails", "save", [](FakeMeter& m) { m.fail = true; }, true, true, true, false, saveFail, true},
      {"save without a card", "save", [](FakeMeter&) {}, false, true, false, false, saveFail, true},
      {"an unknown action", "print", [](FakeMeter&) {}, true, true, false, false, saveFail, true},
  };
  QQuickWindow window;
  // Parented to the content item, which starts at the window's origin, so position (30, 40) and
  // size 120 by 36 should arrive unchanged as the anchor.
  QQuickItem button(window.contentItem());
  button.setPosition(QPointF(30, 40));
  button.setSize(QSizeF(120, 36));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeMeter meter;
    c.script(meter);
    ShareImage share(meter.hooks());
    if (c.withCard) share.setCard(card(), texts());
    QSignalSpy closed(&share, &ShareImage::closeRequested);
    const int warnedBefore = warnings("Share image:");
    run(share.run(QString::fromUtf8(c.action), c.withButton ? &button : nullptr));
    EXPECT_EQ(share.busy(), "");
    // An ASSERT, since front() below needs a recorded call.
    ASSERT_EQ(meter.calls.size(), c.handedOn ? 1 : 0);
    EXPECT_EQ(closed.count(), c.closes ? 1 : 0);
    EXPECT_EQ(meter.messages, c.message.isEmpty() ? QStringList() : QStringList{c.message});
    EXPECT_EQ(warnings("Share image:") - warnedBefore, c.warned ? 1 : 0);
    if (!c.handedOn) continue;
    const FakeMeter::Call& call = meter.calls.front();
    EXPECT_EQ(call.action, QString::fromUtf8(c.action));
    // The very image of the preview, as a PNG at full size.
    QImage sent;
    ASSERT_TRUE(sent.loadFromData(call.png, "PNG"));
    // Both sides are brought to one format because QImage's comparison fails on differing formats,
    // and the PNG reader chooses its own.
    EXPECT_EQ(sent.convertToFormat(QImage::Format_ARGB32), share.image().convertToFormat(QImage::Format_ARGB32));
    if (call.action == "share") {
      EXPECT_EQ(call.name, "Card");
      EXPECT_EQ(call.text, "Test yours");
      EXPECT_EQ(call.title, "Share your result");
      EXPECT_EQ(call.anchor, QRectF(30, 40, 120, 36)) << "the sheet points at the button";
    } else if (call.action == "copy") {
      const QImage straight = share.image().convertToFormat(QImage::Format_RGBA8888);
      EXPECT_EQ(call.width, straight.width());
      EXPECT_EQ(call.height, straight.height());
      // At four bytes a pixel the rows need no padding to meet QImage's 32-bit alignment, so width
      // * height * 4 bytes from the first row cover the image. The cast keeps the product out of
      // int.
      EXPECT_EQ(call.rgba, QByteArray(reinterpret_cast<const char*>(straight.constBits()),
                                      qsizetype(straight.width()) * straight.height() * 4));
    } else {
      EXPECT_EQ(call.name, "Card");
    }
  }
}

// A share button in a window, and a meter whose save dialog answers with a path.
struct SavingMeter {
  // Declared before the button, which is built from its content item; destruction then runs in
  // reverse, button first.
  QQuickWindow window;
  QQuickItem button{window.contentItem()};
  FakeMeter meter;
  SavingMeter() {
    button.setSize(QSizeF(120, 36));
    meter.savedTo = "/home/u/Card.png";
  }
};

TEST(ShareImageTest, ACardIsEncodedOnceForAllItsActions) {
  // Every action hands on the very bytes of one encoding (shared, not equal copies); a new
  // card is encoded anew.
  SavingMeter rig;
  QQuickItem& button = rig.button;
  FakeMeter& meter = rig.meter;
  ShareImage share(meter.hooks());
  share.setCard(card(), texts());
  for (const char* action : {"copy", "save", "share", "copy"}) run(share.run(QString::fromUtf8(action), &button));
  ASSERT_EQ(meter.calls.size(), 4);
  // Comparing addresses works because QByteArray shares its buffer between copies. constData() is
  // used since data() could detach and give a copy its own address.
  const char* png = meter.calls[0].png.constData();
  for (const FakeMeter::Call& call : meter.calls) {
    EXPECT_EQ(call.png.constData(), png) << call.action.toStdString();
  }
  EXPECT_EQ(meter.calls[3].rgba.constData(), meter.calls[0].rgba.constData()) << "the rows are made once too";
  QImage sent;
  ASSERT_TRUE(sent.loadFromData(meter.calls[2].png, "PNG"));
  EXPECT_EQ(sent.convertToFormat(QImage::Format_ARGB32), share.image().convertToFormat(QImage::Format_ARGB32));

  // Other figures give another picture, so a PNG kept from the first card would fail the pixel
  // comparison below.
  share.setCard(ResultCard(SpeedTestResult(QDateTime(QDate(2026, 3, 4), QTime(9, 5)), 12.5, 3.1, 40.2, 8.0, "mobile",
                                           QString("MAN"), std::nullopt, 1000),
                           TestUnit::Mbps, true),
                texts());
  run(share.run("save", &button));
  ASSERT_EQ(meter.calls.size(), 5);
  ASSERT_TRUE(sent.loadFromData(meter.calls[4].png, "PNG"));
  EXPECT_EQ(sent.convertToFormat(QImage::Format_ARGB32), share.image().convertToFormat(QImage::Format_ARGB32))
      << "the new card's own PNG";
}

TEST(ShareImageTest, ClicksBeforeTheEncodingEndsWaitForThatSameEncoding) {
  // The encoder is held until released. A click that comes meanwhile waits for that encoding
  // (a click while an action runs is not taken); after the release, every action hands on the
  // bytes of that one PNG and no second encoding starts.
  SavingMeter rig;
  QQuickItem& button = rig.button;
  FakeMeter& meter = rig.meter;
  ShareImageHooks hooks = meter.hooks();
  // Atomic because the encoder runs on a pool thread while the test reads the count.
  std::atomic<int> encodings{0};
  QSemaphore go;
  hooks.encode = [&encodings, &go](const QImage& image) {
    ++encodings;
    go.acquire();
    return encodeImage(image, false);
  };
  ShareImage share(hooks);
  // A failed check below must not leave the encoder waiting on the pool.
  QSemaphoreReleaser unblock(go);
  share.setCard(card(), texts());
  ASSERT_TRUE(spinUntil([&] { return encodings == 1; })) << "the card is encoded as soon as it is painted";

  share.start("copy", &button);
  share.start("save", &button);
  // Gives a wrongly started save or an early hand-over time to show itself before the checks that
  // nothing happened.
  vlm::testing::settleFor(50);
  EXPECT_EQ(share.busy(), "copy") << "the first click waits for the encoding under way";
  EXPECT_TRUE(meter.calls.isEmpty()) << "nothing is handed on before the PNG exists";
  go.release();
  ASSERT_TRUE(spinUntil([&] { return share.busy().isEmpty(); }));
  ASSERT_EQ(meter.calls.size(), 1) << "the second click came while the first ran";

  for (const char* action : {"save", "share", "copy"}) run(share.run(QString::fromUtf8(action), &button));
  ASSERT_EQ(meter.calls.size(), 4);
  EXPECT_EQ(encodings, 1) << "one encoding for every action";
  for (const FakeMeter::Call& call : meter.calls) {
    EXPECT_EQ(call.png.constData(), meter.calls[0].png.constData()) << call.action.toStdString();
  }
  QImage sent;
  ASSERT_TRUE(sent.loadFromData(meter.calls[0].png, "PNG"));
  EXPECT_EQ(sent.convertToFormat(QImage::Format_ARGB32), share.image().convertToFormat(QImage::Format_ARGB32));
}

// Pictures that a PNG writer gets wrong in different ways: odd widths, a single pixel, a
// translucent gradient (premultiplied in memory, straight in the file), noise (no two rows
// alike), formats read as they are and one converted first, and the real card.
TEST(ShareImageTest, TheWrittenPngDecodesToTheImagesOwnPixels) {
  // The generator wraps modulo 2^32 and has a fixed seed, so each run gets the same pixels. The
  // first value is 12345 * 1664525 + 1013904223, which wraps to 87628868; its top byte makes the
  // alpha 5, so transparency is noisy too.
  auto noise = [](int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32);
    quint32 seed = 12345;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        seed = seed * 1664525u + 1013904223u;
        image.setPixel(x, y, seed);
      }
    return image;
  };
  auto translucent = [] {
    QImage image(37, 23, QImage::Format_ARGB32_Premultiplied);
    // The size keeps each channel within 0 to 255: at x = 36 red is 39 and alpha 255, at y = 22
    // green is 242. Alpha starts at 3, not 0, because a fully transparent premultiplied pixel
    // would lose its colour.
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) image.setPixelColor(x, y, QColor(255 - 6 * x, 11 * y, 90, 7 * x + 3));
    return image;
  };
  QImage onePixel(1, 1, QImage::Format_RGB32);
  onePixel.fill(QColor(200, 10, 30));
  const struct {
    const char* name;
    QImage image;
  } cases[] = {
      {"one pixel", onePixel},
      {"noise, odd width", noise(7, 5)},
      {"noise, one row", noise(301, 1)},
      {"noise, one column", noise(1, 64)},
      {"translucent gradient", translucent()},
      {"translucent gradient, straight", translucent().convertToFormat(QImage::Format_ARGB32)},
      {"translucent gradient, 8 bits a sample in RGBA order", translucent().convertToFormat(QImage::Format_RGBA8888)},
      {"opaque, 16 bits a pixel", noise(9, 4).convertToFormat(QImage::Format_RGB16)},
      {"the result card", card().render(card::kPixelRatio)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<CapturedImage> encoded = encodeImage(c.image, true);
    ASSERT_TRUE(encoded.has_value());
    EXPECT_EQ(encoded->width, c.image.width());
    EXPECT_EQ(encoded->height, c.image.height());
    QImage back;
    ASSERT_TRUE(back.loadFromData(encoded->png, "PNG"));
    EXPECT_EQ(back.convertToFormat(QImage::Format_ARGB32), c.image.convertToFormat(QImage::Format_ARGB32));
    EXPECT_EQ(encoded->rgba, straightRows(c.image));
  }
  EXPECT_FALSE(encodeImage(QImage(), false).has_value()) << "no picture, no PNG";
  // An empty array is how writePng reports that there is nothing to write, where encodeImage gives
  // nullopt.
  EXPECT_TRUE(writePng(QImage()).isEmpty());
}

TEST(ShareImageTest, OneActionAtATime) {
  FakeMeter meter;
  meter.hold();
  ShareImage share(meter.hooks());
  share.setCard(card(), texts());
  QSignalSpy closed(&share, &ShareImage::closeRequested);
  share.start("copy");
  // start() returns before the meter has been asked, so the test waits for the recorded call.
  ASSERT_TRUE(spinUntil([&] { return meter.calls.size() == 1; }));
  EXPECT_EQ(share.busy(), "copy");
  share.start("save");
  // A refused run must finish by itself. Were it to queue behind the copy, it would wait on a gate
  // that opens only further down.
  run(share.run("share", nullptr));
  EXPECT_EQ(meter.calls.size(), 1) << "nothing else starts while copy runs";
  EXPECT_EQ(share.busy(), "copy");

  meter.release();
  ASSERT_TRUE(spinUntil([&] { return share.busy().isEmpty(); }));
  EXPECT_EQ(closed.count(), 1);
  EXPECT_EQ(meter.messages, QStringList{"Image copied"});
  // The gate is already finished, so this save is not held.
  share.start("save");
  EXPECT_TRUE(spinUntil([&] { return meter.calls.size() == 2; })) << "the next action runs once it ended";
}

TEST(ShareImageTest, ALateAnswerAfterTheDialogWentAwayChangesNothing) {
  for (const bool destroyed : {false, true}) {
    SCOPED_TRACE(destroyed ? "object destroyed" : "dialog hidden");
    FakeMeter meter;
    meter.hold();
    // On the heap so that one round can destroy it while its copy is still waiting on the meter.
    auto share = std::make_unique<ShareImage>(meter.hooks());
    share->setCard(card(), texts());
    QSignalSpy closed(share.get(), &ShareImage::closeRequested);
    share->start("copy");
    ASSERT_TRUE(spinUntil([&] { return meter.calls.size() == 1; }));
    // Both rounds hide the dialog first; the second also destroys the object before the answer
    // comes.
    share->setShown(false);
    if (destroyed) share.reset();
    meter.release();
    // The caller resumes at once when the call returns: by then it has shown what it would.
    ASSERT_TRUE(spinUntil([&] { return meter.answered == 1; }));
    // One more turn delivers anything the late answer may have queued, so the checks for silence
    // do not pass merely by being early.
    vlm::testing::turnEventLoop();
    EXPECT_EQ(meter.messages, QStringList());
    EXPECT_EQ(closed.count(), 0);
  }
}

}  // namespace
