// Loading a 48 MB "usage.json" and a 48 MB "speed_tests.json": time and peak memory of the
// stores' own loads, side by side with reading the bytes alone (the floor) and with parsing
// the same bytes into a tree of values first (QJsonDocument: how the usage file used to be
// loaded; nlohmann's own tree). Each load runs in a fresh child process, so that the peak
// resident size is its own; medians of 3 runs.
//   build/bench/bench_data_files [MEGABYTES]
#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench_support.h"
#include "core/byte_count.h"
#include "core/data_file.h"
#include "coro_test.h"
#include "data/json_history_store.h"
#include "desktop/usage_store.h"

using namespace vlm::app;

namespace {

// Peak resident size of this process so far, in MB.
double peakMb() {
  // The kernel writes the high-water mark as a line like "VmHWM:   51200 kB". Dropping the
  // 6-character label, trimming and taking the first word leaves 51200, which is 50.0 MB. An
  // unreadable file or a missing line gives 0.
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
  }
  return 0;
}

// One object member per day, counted up from 1 January of year 1, so no key repeats and the loads
// keep every entry. i = 1 gives "0001-01-02":[7919,1,0,1]. The loop stops at the first entry that
// reaches `bytes`, so the text runs over by less than one entry plus the closing brace; the 64
// spare bytes hold that without a reallocation.
QByteArray usageText(qint64 bytes) {
  QByteArray text = "{";
  text.reserve(bytes + 64);
  const QDate first(1, 1, 1);
  for (qint64 i = 0; text.size() < bytes; ++i) {
    if (i) text += ',';
    text += '"' + first.addDays(i).toString(QStringLiteral("yyyy-MM-dd")).toLatin1() + "\":[" +
            QByteArray::number(i * 7919 % 1000000007) + ',' + QByteArray::number(i % 65536) + ",0," +
            QByteArray::number(i) + ']';
  }
  return text + '}';
}

// An array of results one minute apart with ids from 1. Speeds are written with 17 significant
// digits, so number parsing gets realistic work: i = 1 gives the long fraction of 93.5 + 1/7, i =
// 7 the short 94.5. Pings run from 8.0 to 47.0.
QByteArray historyText(qint64 bytes) {
  QByteArray text = "[";
  text.reserve(bytes + 256);
  for (qint64 i = 0; text.size() < bytes; ++i) {
    if (i) text += ',';
    text += "{\"ts\":" + QByteArray::number(1700000000000 + i * 60000) +
            ",\"download\":" + QByteArray::number(93.5 + double(i % 100) / 7, 'g', 17) +
            ",\"upload\":21.25,\"ping\":" + QByteArray::number(8 + i % 40) +
            ".0,\"jitter\":1.5,\"net\":\"wifi\",\"server\":\"London\","
            "\"ip\":\"203.0.113.9\",\"data_used\":" +
            QByteArray::number(150000000 + i) + ",\"id\":" + QByteArray::number(i + 1) + '}';
  }
  return text + ']';
}

// One load in this process; prints "milliseconds peakMB items".
int child(const QString& what, const QString& file) {
  // Started before the case is chosen, so each case includes its own file reading.
  QElapsedTimer t;
  t.start();
  qint64 items = 0;
  if (what == QLatin1String("bytes")) {
    items = readDataFile(file, false).bytes.size();
  } else if (what == QLatin1String("usage-store")) {
    DesktopUsageStore store(file);
    items = qint64(store.dayCount());
  } else if (what == QLatin1String("usage-qjson-tree")) {
    // The usage file's former load: a QJsonDocument, then each member into the days.
    std::map<QString, std::array<int64_t, 4>> days;
    // Input that is not a JSON object gives an empty one here, and so 0 items.
    const QJsonObject obj = QJsonDocument::fromJson(readDataFile(file).bytes).object();
    for (auto it = obj.begin(); it != obj.end(); ++it) {
      const QJsonArray arr = it.value().toArray();
      std::vector<int64_t> nums;
      for (const QJsonValue& el : arr) nums.push_back(byteCountOf(el).value_or(0));
      // Only arrays of exactly four elements become a day, the shape usageText() writes. An
      // element that is no byte count has already become 0 and still fills its place.
      if (nums.size() == 4) days[it.key()] = {nums[0], nums[1], nums[2], nums[3]};
    }
    items = qint64(days.size());
  } else if (what == QLatin1String("history-store")) {
    auto store = vlm::testing::run(JsonHistoryStore::open(file));
    items = store->rowCount();
  } else if (what == QLatin1String("history-nlohmann-tree")) {
    const QByteArray bytes = readDataFile(file, false).bytes;
    // The view does not own the text, so `bytes` has to stay alive until the parse returns.
    const auto doc = nlohmann::ordered_json::parse(std::string_view(bytes.constData(), size_t(bytes.size())));
    items = qint64(doc.size());
  }
  // The chosen case's locals are destroyed by now, so the time includes freeing the store or tree.
  // The peak is a high-water mark and still shows what they held.
  std::printf("%lld %.1f %lld\n", static_cast<long long>(t.elapsed()), peakMb(), static_cast<long long>(items));
  return 0;
}

struct Figures {
  double ms = 0, mb = 0;
  qint64 items = 0;
};

// Starts this program again with --child for each round and takes the medians of time and peak
// separately, so the two may come from different rounds. The item count is the last round's. A
// child that does not print three fields ends the measurement with all zeros.
Figures measure(const QString& what, const QString& file) {
  std::vector<double> ms, mb;
  qint64 items = 0;
  for (int round = 0; round < 3; ++round) {
    QProcess p;
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), what, file});
    // Waits up to ten minutes for one load.
    p.waitForFinished(600000);
    const QList<QByteArray> parts = p.readAllStandardOutput().trimmed().split(' ');
    if (parts.size() != 3) {
      std::fprintf(stderr, "%s failed: %s\n", qPrintable(what), p.readAllStandardError().constData());
      return {};
    }
    ms.push_back(parts[0].toDouble());
    mb.push_back(parts[1].toDouble());
    items = parts[2].toLongLong();
  }
  return {vlm::bench::median(ms), vlm::bench::median(mb), items};
}

// Prints one case and its ratios to the floor: 300 ms against a floor of 20 ms shows as 15.0x. A
// floor of 0, left by a failed measurement, prints 0.0x instead of dividing by zero.
void row(const char* name, const Figures& f, const Figures& floor) {
  std::printf("  %-34s %8.0f ms %8.1f MB peak   %9lld items   (%.1fx the time, %.1fx the memory of the floor)\n", name,
              f.ms, f.mb, static_cast<long long>(f.items), floor.ms > 0 ? f.ms / floor.ms : 0,
              floor.mb > 0 ? f.mb / floor.mb : 0);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  // The child's way in: it must return before the code below writes the big files again.
  if (args.size() == 4 && args[1] == QLatin1String("--child")) return child(args[2], args[3]);
  const qint64 megabytes = args.size() > 1 ? args[1].toLongLong() : 48;

  QTemporaryDir dir;
  const QString usage = dir.filePath(QStringLiteral("usage.json"));
  const QString history = dir.filePath(QStringLiteral("speed_tests.json"));
  // Shifting by 20 turns megabytes into bytes: 48 becomes 50,331,648. Both texts stay in this
  // parent process during the loop, which does not touch the figures, as each child reports its
  // own peak.
  for (const auto& [path, text] :
       {std::pair{usage, usageText(megabytes << 20)}, std::pair{history, historyText(megabytes << 20)}}) {
    QFile f(path);
    // A short write counts as failure too. The file closes at the end of each turn, which flushes
    // it before a child opens it.
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size()) return 1;
  }

  std::printf("usage.json, %lld MB\n", static_cast<long long>(megabytes));
  // Measured first, since each later row of this file is divided by it.
  const Figures usageFloor = measure(QStringLiteral("bytes"), usage);
  row("floor: the bytes read", usageFloor, usageFloor);
  row("the store's load (streaming)", measure(QStringLiteral("usage-store"), usage), usageFloor);
  row("QJsonDocument tree, then the days", measure(QStringLiteral("usage-qjson-tree"), usage), usageFloor);

  std::printf("speed_tests.json, %lld MB\n", static_cast<long long>(megabytes));
  const Figures historyFloor = measure(QStringLiteral("bytes"), history);
  row("floor: the bytes read", historyFloor, historyFloor);
  row("the store's open (row by row)", measure(QStringLiteral("history-store"), history), historyFloor);
  row("nlohmann tree of the whole file", measure(QStringLiteral("history-nlohmann-tree"), history), historyFloor);
  return 0;
}
