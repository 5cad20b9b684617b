#pragma once
// PreferencesStore: the app's key-value preferences, one JSON object file in the data folder.
// Reads come from memory. Every change takes effect in memory at once and reaches the file in
// the background (temporary file renamed over the target), coalesced, never blocking the UI
// thread; flush() resolves when the file holds every change made so far.
//
// Typed reads give nothing for a missing key and for a key of another type: a number read as
// bool, a text read as a number, a fractional number read as an integer. Integers are kept
// exactly (64 bits); getDouble accepts any number.
#include <QJsonObject>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QCoroTask>
#include <chrono>
#include <memory>
#include <optional>

#include "core/data_dir.h"
#include "core/write_retry.h"

namespace vlm::app {

class CoalescingWriter;

class PreferencesStore : public QObject {
  Q_OBJECT
 public:
  static constexpr const char* kFileName = kPreferencesFileName;

  // `folder` is the data folder (desktopDataDir() in the app).
  explicit PreferencesStore(QString folder, QObject* parent = nullptr);
  // Writes the settings before going away whenever the file does not hold them yet (a change
  // still queued, or a write that failed and has not been retried with success).
  ~PreferencesStore() override;

  // Reads the file once. A missing file, or one that is not a JSON object, gives an empty
  // store (the start-up check has already set a damaged file aside). Changes made before the
  // load finished win over the file's values; nothing is written before the load. A file that
  // could be neither read nor set aside is never overwritten: changes then stay in memory.
  QCoro::Task<> load();
  // The start-up's two steps in one: sets a damaged file aside (setAsideDamagedPreferences),
  // logging the warning "Settings file was damaged: kept aside, settings reset", then loads.
  QCoro::Task<> checkAndLoad();
  bool loaded() const { return loaded_; }

  std::optional<bool> getBool(const QString& key) const;
  std::optional<qint64> getInt(const QString& key) const;
  std::optional<double> getDouble(const QString& key) const;
  std::optional<QString> getString(const QString& key) const;
  bool contains(const QString& key) const { return values_.contains(key); }
  QStringList keys() const { return values_.keys(); }

  void setBool(const QString& key, bool value);
  void setInt(const QString& key, qint64 value);
  void setDouble(const QString& key, double value);
  void setString(const QString& key, const QString& value);
  void remove(const QString& key);

  // Resolves once every change made so far is on disk (or its write has failed).
  QCoro::Task<> flush();
  // The message of the last failed write; empty when the last write worked.
  QString lastWriteError() const;
  // A failed write is tried again after this long (and again, until one works).
  static constexpr std::chrono::milliseconds kRetryInterval = WriteRetry::kInterval;
  void setRetryInterval(std::chrono::milliseconds interval) { retry_.setInterval(interval); }
  QString filePath() const { return path_; }

 Q_SIGNALS:
  void changed(const QString& key);

 private:
  void put(const QString& key, const QJsonValue& value);
  void scheduleWrite();
  void writeNow();
  void noteWriteResult();
  void retryWrite();
  // The file lacks a change that memory holds.
  bool fileBehind() const;
  QByteArray text() const;

  QString folder_;
  QString path_;
  QJsonObject values_;
  QSet<QString> touchedBeforeLoad_;
  bool loaded_ = false;
  bool writeQueued_ = false;
  bool writeAfterLoad_ = false;
  bool writesBlocked_ = false;
  std::unique_ptr<CoalescingWriter> writer_;
  WriteRetry retry_;
};

}  // namespace vlm::app
