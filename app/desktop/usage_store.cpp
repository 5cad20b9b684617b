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

#include "core/background.h"
#include "core/byte_count.h"
#include "core/format.h"
#include "core/data_dir.h"
#include "core/data_file.h"

namespace vlm::app {

DesktopUsageStore::DesktopUsageStore(QString file, Writer write)
    : file_(std::move(file)), write_(write ? std::move(write) : Writer(&saveFileAtomically)) {
  load();
}

void DesktopUsageStore::load() {
  const DataFileRead read = readDataFile(file_);
  if (read.state == DataFileRead::State::Missing) return;
  bool ok = false;
  if (read.state == DataFileRead::State::Read) {
    const QByteArray& bytes = read.bytes;
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &err);
    if (err.error == QJsonParseError::NoError && doc.isObject()) {
      ok = true;
      const QJsonObject obj = doc.object();
      for (auto it = obj.begin(); it != obj.end() && ok; ++it) {
        if (!it.value().isArray()) {
          ok = false;
          break;
        }
        const QJsonArray arr = it.value().toArray();
        std::vector<int64_t> nums;
        for (const QJsonValue& el : arr) {
          // A value that is no byte count (negative, too large) damages the file like a text would.
          auto n = byteCountOf(el);
          if (!n) {
            ok = false;
            break;
          }
          nums.push_back(*n);
        }
        if (ok && nums.size() == 4) days_[it.key()] = {nums[0], nums[1], nums[2], nums[3]};
      }
    }
  }
  if (!ok) {
    days_.clear();
    // A file that could not be moved away is never overwritten: it may hold the only copy
    // of the user's counts.
    keptUnread_ = !moveAsideDamaged(file_);
    const QString why = read.state == DataFileRead::State::Damaged ? read.problem : QStringLiteral("not usage data");
    loadProblem_ = keptUnread_
                       ? QStringLiteral("Usage file could not be read (%1) nor set aside: usage is not saved").arg(why)
                       : QStringLiteral("Usage file set aside: %1").arg(why);
  }
}

void DesktopUsageStore::refuseToReplaceUnreadFile() {
  if (!keptUnread_) return;
  if (!dataFileEntryExists(file_)) {
    keptUnread_ = false;  // gone since: the path is free again
    return;
  }
  throw std::runtime_error(
      QStringLiteral("Could not save %1: it could not be read nor set aside, so it is not overwritten")
          .arg(file_)
          .toStdString());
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
