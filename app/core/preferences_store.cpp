#include "core/preferences_store.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonValue>
#include <QTimer>
#include <cmath>
#include <stdexcept>

#include "core/app_log.h"
#include "core/background.h"
#include "core/coalescing_writer.h"
#include "core/data_file.h"

namespace vlm::app {

namespace {

struct FileRead {
  QJsonObject values;
  QString problem;           // why the file's content was not used; empty when it was (or was missing)
  bool keptInPlace = false;  // a file that was not used is still at the path
};

// Not a coroutine: g++ 12 mishandles lambda temporaries with captures in coroutine bodies.
QCoro::Task<FileRead> readFile(const QString& path) {
  return runInBackground([path]() -> FileRead {
    FileRead r;
    const DataFileRead read = readDataFile(path);
    if (read.state == DataFileRead::State::Missing) return r;
    if (read.state == DataFileRead::State::Damaged) {
      r.problem = read.problem;
    } else {
      QJsonParseError err{};
      const QJsonDocument doc = QJsonDocument::fromJson(read.bytes, &err);
      if (err.error != QJsonParseError::NoError)
        r.problem = err.errorString();
      else if (!doc.isObject())
        r.problem = QStringLiteral("not a JSON object");
      else
        r.values = doc.object();
    }
    // The start-up check sets such a file aside before the load; this catches one that
    // appeared since or that it could not move.
    if (!r.problem.isEmpty()) r.keptInPlace = !moveAsideDamaged(path);
    return r;
  });
}

}  // namespace

PreferencesStore::PreferencesStore(QString folder, QObject* parent)
    : QObject(parent),
      folder_(folder),
      path_(QDir(folder).filePath(QLatin1String(kFileName))),
      retry_(QStringLiteral("settings"), [this] { retryWrite(); }) {
  const QString path = path_;
  writer_ = std::make_unique<CoalescingWriter>([path](const QByteArray& bytes) { writeDataFile(path, bytes); });
  connect(writer_.get(), &CoalescingWriter::written, this, &PreferencesStore::noteWriteResult);
}

void PreferencesStore::noteWriteResult() {
  // Without a retry, a change made while the disk was full would reach the file only with the
  // next change, if any.
  retry_.noteResult(writer_->lastError());
}

void PreferencesStore::retryWrite() {
  if (fileBehind() && !writer_->busy()) writer_->submit(text());
}

bool PreferencesStore::fileBehind() const {
  return loaded_ && !writesBlocked_ && (writeQueued_ || !writer_->upToDate());
}

QByteArray PreferencesStore::text() const { return QJsonDocument(values_).toJson(QJsonDocument::Indented); }

PreferencesStore::~PreferencesStore() {
  if (fileBehind()) writer_->writeBlocking(text());
  writer_.reset();  // its destructor finishes the writes
}

QCoro::Task<> PreferencesStore::load() {
  const FileRead read = co_await readFile(path_);
  if (read.keptInPlace) {
    // Never overwrite settings that were not read: changes stay in memory for this run.
    writesBlocked_ = true;
    AppLog::instance().w(
        QStringLiteral("Settings file could not be read (%1) nor set aside: settings are not saved in this run")
            .arg(read.problem));
  } else if (!read.problem.isEmpty()) {
    AppLog::instance().w(
        QStringLiteral("Settings file was damaged (%1): kept aside, settings reset").arg(read.problem));
  }
  for (auto it = read.values.begin(); it != read.values.end(); ++it)
    if (!touchedBeforeLoad_.contains(it.key())) values_.insert(it.key(), it.value());
  touchedBeforeLoad_.clear();
  loaded_ = true;
  if (writeAfterLoad_) {
    writeAfterLoad_ = false;
    scheduleWrite();
  }
}

QCoro::Task<> PreferencesStore::checkAndLoad() {
  if (setAsideDamagedPreferences(folder_))
    AppLog::instance().w(QStringLiteral("Settings file was damaged: kept aside, settings reset"));
  co_await load();
}

std::optional<bool> PreferencesStore::getBool(const QString& key) const {
  const QJsonValue v = values_.value(key);
  if (!v.isBool()) return std::nullopt;
  return v.toBool();
}

std::optional<qint64> PreferencesStore::getInt(const QString& key) const {
  const QJsonValue v = values_.value(key);
  if (!v.isDouble()) return std::nullopt;
  // Qt keeps integers exactly; toInteger falls back to its default for a fractional or
  // out-of-range number, so two different defaults tell an integer apart.
  const qint64 a = v.toInteger(0);
  if (a != v.toInteger(1)) return std::nullopt;
  return a;
}

std::optional<double> PreferencesStore::getDouble(const QString& key) const {
  const QJsonValue v = values_.value(key);
  if (!v.isDouble()) return std::nullopt;
  return v.toDouble();
}

std::optional<QString> PreferencesStore::getString(const QString& key) const {
  const QJsonValue v = values_.value(key);
  if (!v.isString()) return std::nullopt;
  return v.toString();
}

void PreferencesStore::setBool(const QString& key, bool value) { put(key, QJsonValue(value)); }
void PreferencesStore::setInt(const QString& key, qint64 value) { put(key, QJsonValue(value)); }
void PreferencesStore::setDouble(const QString& key, double value) {
  // JSON has no NaN or infinity; such a value could never be read back.
  put(key, std::isfinite(value) ? QJsonValue(value) : QJsonValue(QJsonValue::Null));
}
void PreferencesStore::setString(const QString& key, const QString& value) { put(key, QJsonValue(value)); }

void PreferencesStore::remove(const QString& key) {
  if (!loaded_) touchedBeforeLoad_.insert(key);
  values_.remove(key);
  Q_EMIT changed(key);
  scheduleWrite();
}

void PreferencesStore::put(const QString& key, const QJsonValue& value) {
  if (!loaded_) touchedBeforeLoad_.insert(key);
  values_.insert(key, value);
  Q_EMIT changed(key);
  scheduleWrite();
}

void PreferencesStore::scheduleWrite() {
  // Writing before the file was read would drop the keys that only the file holds.
  if (!loaded_) {
    writeAfterLoad_ = true;
    return;
  }
  // Changes of one event-loop turn become one write.
  if (writeQueued_) return;
  writeQueued_ = true;
  QTimer::singleShot(0, this, &PreferencesStore::writeNow);
}

void PreferencesStore::writeNow() {
  if (!writeQueued_) return;
  writeQueued_ = false;
  if (writesBlocked_) return;
  writer_->submit(text());
}

QCoro::Task<> PreferencesStore::flush() {
  writeNow();
  co_await writer_->flush();
}

QString PreferencesStore::lastWriteError() const {
  if (writesBlocked_) return QStringLiteral("the settings file could not be read and is not overwritten");
  return writer_->lastError();
}

}  // namespace vlm::app
