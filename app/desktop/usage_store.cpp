#include "desktop/usage_store.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThreadPool>
#include <cmath>
#include <stdexcept>
#include <optional>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/background.h"
#include "core/byte_count.h"
#include "core/format.h"
#include "core/data_dir.h"
#include "core/data_file.h"

namespace vlm::app {

DesktopUsageStore::DesktopUsageStore(QString file, Writer write, StopCheck stopping)
    : file_(std::move(file)), write_(write ? std::move(write) : Writer(&saveFileAtomically)) {
  load(stopping);
}

namespace {

// Reads the usage file event by event straight into the days, so that a large file is never
// held as a tree of values besides them. The rules: the top level is an object; each member
// is an array of byte counts (a fraction is cut off); an array of four is a day, any other
// length is skipped. Anything else fails the load.
class UsageReader : public nlohmann::json_sax<nlohmann::json> {
 public:
  using Days = std::map<QString, std::array<int64_t, 4>>;
  UsageReader(Days& days, const StopCheck& stop) : days_(days), stop_(stop) {}

  QString problem;  // set when the load failed
  bool abandoned = false;

  bool null() override { return fail("not usage data"); }
  bool boolean(bool) override { return fail("not usage data"); }
  bool number_integer(number_integer_t n) override { return count(byteCountOf(int64_t(n))); }
  bool number_unsigned(number_unsigned_t n) override {
    // Above the largest signed count: no byte count.
    return count(n <= uint64_t(kMaxByteCount) ? std::optional<int64_t>(int64_t(n)) : std::nullopt);
  }
  bool number_float(number_float_t d, const string_t&) override { return count(byteCountOf(double(d))); }
  bool string(string_t&) override { return fail("not usage data"); }
  bool binary(binary_t&) override { return fail("not usage data"); }
  bool start_object(std::size_t) override {
    if (depth_++ != 0) return fail("not usage data");
    return true;
  }
  bool key(string_t& k) override {
    key_ = QString::fromUtf8(k.data(), qsizetype(k.size()));
    return true;
  }
  bool end_object() override {
    --depth_;
    return true;
  }
  bool start_array(std::size_t) override {
    if (depth_++ != 1) return fail("not usage data");
    used_ = 0;
    return true;
  }
  bool end_array() override {
    --depth_;
    // A later member of the same name replaces an earlier one, as it would in an object.
    if (used_ == 4)
      days_.insert_or_assign(days_.end(), key_, nums_);
    else
      days_.erase(key_);
    return !stopping();
  }
  bool parse_error(std::size_t at, const std::string&, const nlohmann::detail::exception& e) override {
    if (problem.isEmpty())
      problem = QStringLiteral("not JSON at byte %1 (%2)").arg(at).arg(QString::fromUtf8(e.what()));
    return false;
  }

 private:
  bool fail(const char* why) {
    if (problem.isEmpty()) problem = QString::fromLatin1(why);
    return false;
  }
  bool count(std::optional<int64_t> n) {
    if (depth_ != 2 || !n) return fail("not usage data");
    if (used_ < 4) nums_[used_] = *n;
    ++used_;
    return true;
  }
  // Checked once per day: often enough to stop within a millisecond, rarely enough to cost nothing.
  bool stopping() {
    if (!stop_ || !stop_()) return false;
    abandoned = true;
    problem = QStringLiteral("the app is ending");
    return true;
  }

  Days& days_;
  const StopCheck& stop_;
  int depth_ = 0;
  QString key_;
  std::array<int64_t, 4> nums_{};
  size_t used_ = 0;
};

}  // namespace

QCoro::Task<std::unique_ptr<DesktopUsageStore>> DesktopUsageStore::open(QString file, Writer write,
                                                                        StopCheck stopping) {
  // The store is a plain value until it is handed back: made on the pool thread, used on ours.
  return runInBackground([file = std::move(file), write = std::move(write), stopping = std::move(stopping)]() mutable {
    return std::make_unique<DesktopUsageStore>(std::move(file), std::move(write), std::move(stopping));
  });
}

void DesktopUsageStore::load(const StopCheck& stopping) {
  // The parser checks the UTF-8 of every text itself; a second pass over the whole file as
  // UTF-16 would double the memory the load needs.
  DataFileRead read = readDataFile(file_, false);
  if (read.state == DataFileRead::State::Missing) return;
  QString why = read.problem;
  if (read.state == DataFileRead::State::Read) {
    UsageReader reader(days_, stopping);
    const QByteArray bytes = std::exchange(read.bytes, {});
    const bool ok = nlohmann::json::sax_parse(bytes.constData(), bytes.constData() + bytes.size(), &reader,
                                              nlohmann::json::input_format_t::json, true, false);
    if (ok) return;
    if (reader.abandoned) {
      // Ending before the file was read: nothing of it is kept, and it must not be replaced.
      days_.clear();
      loadAbandoned_ = true;
      loadProblem_ = QStringLiteral("Usage file not loaded: the app is ending");
      return;
    }
    why = reader.problem.isEmpty() ? QStringLiteral("not usage data") : reader.problem;
  }
  days_.clear();
  // A file that could not be moved away is never overwritten: it may hold the only copy
  // of the user's counts.
  keptUnread_ = !moveAsideDamaged(file_);
  loadProblem_ = keptUnread_
                     ? QStringLiteral("Usage file could not be read (%1) nor set aside: usage is not saved").arg(why)
                     : QStringLiteral("Usage file set aside: %1").arg(why);
}

void DesktopUsageStore::refuseToReplaceUnreadFile() {
  if (loadAbandoned_)
    throw std::runtime_error(
        QStringLiteral("Could not save %1: it was not loaded, so it is not overwritten").arg(file_).toStdString());
  vlm::app::refuseToReplaceUnreadFile(file_, keptUnread_);
}

void DesktopUsageStore::add(const QString& day, int64_t wifiRx, int64_t wifiTx, int64_t mobileRx, int64_t mobileTx) {
  if (wifiRx == 0 && wifiTx == 0 && mobileRx == 0 && mobileTx == 0) return;
  auto& d = days_.try_emplace(day, std::array<int64_t, 4>{0, 0, 0, 0}).first->second;
  d[0] = addBytes(d[0], wifiRx);
  d[1] = addBytes(d[1], wifiTx);
  d[2] = addBytes(d[2], mobileRx);
  d[3] = addBytes(d[3], mobileTx);
  dirty_ = true;
}

void DesktopUsageStore::clear() {
  days_.clear();
  dirty_ = true;
}

DesktopUsageStore::Days DesktopUsageStore::snapshot() const {
  Days days;
  days.reserve(days_.size());
  for (const auto& [key, v] : days_) days.emplace_back(key, v);
  return days;
}

QByteArray DesktopUsageStore::serialise(const Days& days) {
  QJsonObject obj;  // keeps its keys sorted
  for (const auto& [key, v] : days) obj.insert(key, QJsonArray{qint64(v[0]), qint64(v[1]), qint64(v[2]), qint64(v[3])});
  return QJsonDocument(obj).toJson(QJsonDocument::Compact);
}

QByteArray DesktopUsageStore::serialise() const { return serialise(snapshot()); }

void DesktopUsageStore::wakeWaiters() {
  auto waiters = std::move(waiters_);
  waiters_.clear();
  // Resumed from the loop, not from inside this save's own frame.
  for (auto h : waiters)
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [h] { h.resume(); }, Qt::QueuedConnection);
}

QCoro::Task<> DesktopUsageStore::save() {
  // Loop: another waiter may have taken the writer slot first.
  while (writing_) co_await WriterIdle{this};
  if (!dirty_) co_return;
  refuseToReplaceUnreadFile();
  // A copy of the days as they are now: what is added while the pool thread writes goes to
  // the next save. Ten years of days copy in well under a millisecond; making the text
  // takes a few.
  auto days = std::make_shared<const Days>(snapshot());
  dirty_ = false;
  writing_ = true;
  auto write = std::make_shared<InFlight>();
  inFlight_ = write;
  {
    const QString path = file_;
    const Writer writer = write_;
    QThreadPool::globalInstance()->start([write, path, writer, days] {
      try {
        writer(path, serialise(*days));
      } catch (...) {
        write->error = std::current_exception();
      }
      write->done.finish();
    });
  }
  co_await write->done;
  if (inFlight_ == write) inFlight_.reset();
  writing_ = false;
  if (write->error) dirty_ = true;
  wakeWaiters();
  if (write->error) std::rethrow_exception(write->error);
}

void DesktopUsageStore::saveBlocking() {
  // The write in flight may hold older data, or fail: wait for it, then write again.
  bool again = dirty_;
  if (auto write = inFlight_) {
    write->done.wait();
    again = true;
  }
  if (!again) return;
  refuseToReplaceUnreadFile();
  write_(file_, serialise());
  dirty_ = false;
}

DailyUsage DesktopUsageStore::day(const QString& key) const {
  DailyUsage u;
  u.day = key;
  if (auto it = days_.find(key); it != days_.end()) {
    u.wifiRx = it->second[0];
    u.wifiTx = it->second[1];
    u.mobileRx = it->second[2];
    u.mobileTx = it->second[3];
  }
  return u;
}

std::vector<DailyUsage> DesktopUsageStore::range(const QString& from, const QString& to) const {
  std::vector<DailyUsage> out;
  if (to < from) return out;
  for (auto it = days_.lower_bound(from); it != days_.end() && it->first <= to; ++it) out.push_back(day(it->first));
  return out;
}

QString DesktopUsageStore::today() { return dayKey(QDateTime::currentDateTime()); }

EncodableMap DesktopUsageStore::toMap(const DailyUsage& u) {
  return EncodableMap{{"day", u.day.toStdString()},
                      {"wifiRx", int64_t(u.wifiRx)},
                      {"wifiTx", int64_t(u.wifiTx)},
                      {"mobileRx", int64_t(u.mobileRx)},
                      {"mobileTx", int64_t(u.mobileTx)}};
}

}  // namespace vlm::app
