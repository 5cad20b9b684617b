#pragma once
// The per-day usage file "usage.json": one member per local day, "yyyy-MM-dd" holding
// [wifiRx, wifiTx, mobileRx, mobileTx] (bytes; "wifi" is every link that is not mobile),
// written compact with the days in ascending order.
#include <QString>
#include <array>
#include <coroutine>
#include <cstdint>
#include <functional>
#include <map>
#include <utility>
#include <memory>
#include <vector>

#include <qcoro/qcorotask.h>

#include "core/shutdown.h"
#include "codec/encodable_value.h"
#include "core/background.h"
#include "desktop/meter_channel.h"

namespace vlm::app {

class DesktopUsageStore {
 public:
  // Loads `file` at once. A file that cannot be read as usage (unreadable, not a regular file,
  // too large, not UTF-8, not usage) is set aside ("usage.json.damaged-<ms>") and the store
  // starts empty; when it cannot be set aside, saves fail rather than overwrite it.
  // `write` puts the bytes in place (default: saveFileAtomically, ".tmp" then rename); it
  // runs on a pool thread.
  using Writer = std::function<void(const QString& path, const QByteArray& bytes)>;
  // `stopping` is asked once per day read (the app is ending, ShutdownFlag); when it says
  // yes, the store holds nothing and refuses to save: the file it did not read stays as it was.
  explicit DesktopUsageStore(QString file, Writer write = {}, StopCheck stopping = {});
  // The same load on a pool thread, so that the UI thread's loop keeps running (a termination
  // signal is heard).
  static QCoro::Task<std::unique_ptr<DesktopUsageStore>> open(QString file, Writer write = {}, StopCheck stopping = {});
  DesktopUsageStore(const DesktopUsageStore&) = delete;
  DesktopUsageStore& operator=(const DesktopUsageStore&) = delete;

  const QString& file() const { return file_; }

  // Adds byte counts to a day; four zeros change nothing.
  void add(const QString& day, int64_t wifiRx, int64_t wifiTx, int64_t mobileRx, int64_t mobileTx);
  // Forgets every day; the next save writes "{}".
  void clear();
  // Writes the file when something changed since the last save, off the UI thread: the UI
  // thread only copies the days; the text is made and written on a pool thread. Saves
  // never overlap: a save requested while one is writing waits for it and then writes what
  // is newest, so the last save to finish leaves the latest data. Throws the file system's
  // error (std::runtime_error); the changes then stay unsaved for the next save.
  QCoro::Task<> save();
  // For the end of the process, when the event loop no longer runs: waits for a write in
  // flight, then writes the latest data on the calling thread. Throws like the writer.
  void saveBlocking();

  DailyUsage day(const QString& key) const;
  // Stored days with from <= key <= to (text order), ascending.
  std::vector<DailyUsage> range(const QString& from, const QString& to) const;
  // Today's key, local time.
  static QString today();
  static EncodableMap toMap(const DailyUsage& usage);

  // What went wrong with the file at load, for the log; empty when it loaded or was missing.
  const QString& loadProblem() const { return loadProblem_; }
  bool dirty() const { return dirty_; }
  bool saving() const { return writing_; }
  size_t dayCount() const { return days_.size(); }
  // The file's text for the current days.
  QByteArray serialise() const;

  // What a save copies on the UI thread: every day in ascending order.
  using Days = std::vector<std::pair<QString, std::array<int64_t, 4>>>;
  Days snapshot() const;
  // The file's text for a copy of the days; safe on any thread.
  static QByteArray serialise(const Days& days);

 private:
  void load(const StopCheck& stopping);
  // Throws when the file at load could be neither read nor set aside and is still there.
  void refuseToReplaceUnreadFile();
  void wakeWaiters();

  struct InFlight {
    BackgroundCompletion done;
    std::exception_ptr error;
  };

  struct WriterIdle {
    DesktopUsageStore* store;
    bool await_ready() const noexcept { return !store->writing_; }
    void await_suspend(std::coroutine_handle<> h) { store->waiters_.push_back(h); }
    void await_resume() const noexcept {}
  };

  QString file_;
  Writer write_;
  std::map<QString, std::array<int64_t, 4>> days_;
  bool dirty_ = false;
  bool writing_ = false;
  bool keptUnread_ = false;     // a damaged file could not be set aside: saves must not replace it
  bool loadAbandoned_ = false;  // the app ended during the load: the file was not read, saves must not replace it
  QString loadProblem_;
  std::vector<std::coroutine_handle<>> waiters_;
  std::shared_ptr<InFlight> inFlight_;
};

}  // namespace vlm::app
