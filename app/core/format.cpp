/*
 * Turns raw numbers, times and codes into short display texts. The size and speed formatters first
 * pass their input through clean, then pick a unit, then pick the decimals. Each unit limit sits
 * where the rounded text would reach 1000, so the text moves to the next unit instead of growing a
 * fourth digit. The time functions share one English locale and count days in local time. The
 * label functions map fixed codes to words and have a fallback for unknown ones.
 */
#include "core/format.h"

#include <QHash>
#include <QLocale>
#include <cmath>
#include <limits>

namespace vlm::app {

namespace {

// Powers of 1024, all exact as doubles, so the divisions below add no error from the unit itself.
constexpr double kKiB = 1024.0;
constexpr double kMiB = 1048576.0;
constexpr double kGiB = 1073741824.0;
constexpr double kTiB = 1099511627776.0;

// NaN, infinities and negatives become 0, so the unit choices that follow see only finite values
// from 0 up.
double clean(double x) { return std::isfinite(x) && x > 0 ? x : 0.0; }

QString fixed(double x, int decimals) { return QString::number(x, 'f', decimals); }

// Halves away from zero, as an integer text. Beyond the 64-bit range (a ping of 1e300 read
// from a file) the text holds at the largest integer instead of wrapping to a negative one.
QString rounded(double x) {
  constexpr double kLimit = 9223372036854775808.0;  // 2^63, exact as a double
  const double r = std::round(x);
  // Written as a negation so that NaN, which fails every comparison, also ends here and never
  // reaches the integer cast. 2^63 itself is one too large for qint64, so it is caught as well.
  if (!(r < kLimit)) return QString::number(std::numeric_limits<qint64>::max());
  // -2^63 still fits in a qint64, so only smaller values are held.
  if (r < -kLimit) return QString::number(std::numeric_limits<qint64>::min());
  return QString::number(static_cast<qint64>(r));
}

// The number of a live speed.
QString num(double x) {
  // Below 0.05 one decimal would read "0.0"; a plain "0" is shown instead.
  if (x < 0.05) return QStringLiteral("0");
  // From 9.95 on, one decimal would round up to "10.0". Whole numbers start here, so 9.94 gives
  // "9.9" and 9.96 gives "10".
  if (x >= 9.95) return rounded(x);
  return fixed(x, 1);
}

}  // namespace

// Built on first use and kept for the whole run, so the reference stays valid for callers.
const QLocale& english() {
  static const QLocale locale(QLocale::English, QLocale::UnitedStates);
  return locale;
}

bool systemUses24HourClock() {
  // Without an AM/PM marker, Qt's "h" counts hours 0 to 23 as "H" does.
  return !QLocale::system().timeFormat(QLocale::ShortFormat).contains(QLatin1Char('a'), Qt::CaseInsensitive);
}

QString formatBytes(double n) {
  const double v = clean(n);
  // The cast cuts the fraction off, so 1023.9 shows as "1023 B" and never as "1024 B".
  if (v < kKiB) return QString::number(static_cast<qint64>(v)) + QStringLiteral(" B");
  // The limit is 999.5 and not 1024: 1000 KB is 1024000 bytes, which goes on to the next branch
  // and reads "1.0 MB".
  if (v < 999.5 * kKiB) return fixed(v / kKiB, 0) + QStringLiteral(" KB");
  if (v < 999.5 * kMiB) {
    const double x = v / kMiB;
    return fixed(x, x < 99.95 ? 1 : 0) + QStringLiteral(" MB");
  }
  const bool giga = v < 999.5 * kGiB;
  const double x = v / (giga ? kGiB : kTiB);
  // Keeps about three digits. The limits lie half a last digit below 10 and 100, so 9.996 reads
  // "10.0" and not "10.00", and 99.96 reads "100" and not "100.0".
  const int decimals = x < 9.995 ? 2 : x < 99.95 ? 1 : 0;
  return fixed(x, decimals) + (giga ? QStringLiteral(" GB") : QStringLiteral(" TB"));
}

SpeedParts formatLiveSpeed(bool bits, double bytesPerSecond) {
  const double v = clean(bytesPerSecond);
  if (bits) {
    const double b = v * 8;
    // 124950 bytes per second are 999600 bits, which would round to "1000 Kbps"; past this limit
    // they read "1.0 Mbps".
    if (b < 999500) return {num(b / 1e3), QStringLiteral("Kbps")};
    if (b < 999500000) return {num(b / 1e6), QStringLiteral("Mbps")};
    return {num(b / 1e9), QStringLiteral("Gbps")};
  }
  if (v < 999.5 * kKiB) return {num(v / kKiB), QStringLiteral("KB/s")};
  if (v < 999.5 * kMiB) return {num(v / kMiB), QStringLiteral("MB/s")};
  return {num(v / kGiB), QStringLiteral("GB/s")};
}

SpeedParts formatTestSpeed(TestUnit unit, double megabitsPerSecond) {
  double v = clean(megabitsPerSecond);
  // Megabits to bytes, then to mebibytes: 100 Mbps is 12500000 bytes per second, shown as "11.9
  // MB/s".
  if (unit == TestUnit::Mbs) v = v * 1e6 / 8 / kMiB;
  // One decimal is kept up to 999.9, unlike in formatBytes, because the unit never changes here:
  // 1500 stays "1500 Mbps".
  const int decimals = v < 9.995 ? 2 : v < 999.95 ? 1 : 0;
  return {fixed(v, decimals), unit == TestUnit::Mbs ? QStringLiteral("MB/s") : QStringLiteral("Mbps")};
}

QString formatMs(std::optional<double> ms) {
  if (!ms) return QStringLiteral("--");
  if (*ms >= 10) return rounded(*ms);
  return fixed(*ms, 1);
}

// Reads the wall clock in whatever zone the time carries; callers that want local time convert it
// first.
QString formatClock(const QDateTime& time, bool use24Hour) {
  return english().toString(time.time(), use24Hour ? QStringLiteral("HH:mm") : QStringLiteral("h:mm AP"));
}

QString formatWhen(const QDateTime& time, bool use24Hour, bool withYear, const QDateTime& now) {
  // Negative when the time lies after now. Such a time skips both relative texts and falls through
  // to the calendar branches.
  const qint64 d = time.msecsTo(now);
  if (d >= 0 && d < 60 * 1000) return QStringLiteral("Just now");
  // Elapsed time comes before the calendar, so 23:50 seen at 00:10 is "20 min ago" and not
  // "Yesterday". The division drops seconds: 119 seconds give "1 min ago".
  if (d >= 0 && d < 60 * 60 * 1000) return QString::number(d / 60000) + QStringLiteral(" min ago");

  const QDateTime localTime = time.toLocalTime();
  // Both sides are converted to local time, so the day changes at local midnight even when the
  // input is in UTC.
  const qint64 days = localTime.date().daysTo(now.toLocalTime().date());
  const QString clock = formatClock(localTime, use24Hour);
  if (days < 1) return clock;
  if (days == 1) return QStringLiteral("Yesterday ") + clock;
  // Stops at six days back, since at seven the weekday name would be the same as today's.
  if (days < 7) return english().toString(localTime.date(), QStringLiteral("ddd")) + QLatin1Char(' ') + clock;
  return english().toString(localTime.date(), withYear ? QStringLiteral("d MMM yyyy") : QStringLiteral("d MMM"));
}

QString dayKey(const QDateTime& time) { return time.toString(QStringLiteral("yyyy-MM-dd")); }

QString dayKey(QDate date) { return date.toString(QStringLiteral("yyyy-MM-dd")); }

// Matches exactly, case included.
QString networkLabel(const QString& kind) {
  // The non-breaking hyphen keeps the word from being split across two lines.
  if (kind == QLatin1String("wifi")) return QStringLiteral("Wi\u2011Fi");
  if (kind == QLatin1String("mobile")) return QStringLiteral("Mobile data");
  if (kind == QLatin1String("ethernet")) return QStringLiteral("Ethernet");
  if (kind == QLatin1String("vpn")) return QStringLiteral("VPN");
  if (kind == QLatin1String("none")) return QStringLiteral("Offline");
  return QStringLiteral("Connected");
}

QString serverLabel(const QString& code) {
  // Filled once, on the first call, then only read.
  static const QHash<QString, QString> cities = [] {
    static const char* const rows[][2] = {
        {"BOM", "Mumbai"},         {"DEL", "New Delhi"},    {"MAA", "Chennai"},
        {"BLR", "Bengaluru"},      {"HYD", "Hyderabad"},    {"CCU", "Kolkata"},
        {"NAG", "Nagpur"},         {"AMD", "Ahmedabad"},    {"COK", "Kochi"},
        {"PAT", "Patna"},          {"IXC", "Chandigarh"},   {"BBI", "Bhubaneswar"},
        {"PNQ", "Pune"},           {"JAI", "Jaipur"},       {"LKO", "Lucknow"},
        {"GAU", "Guwahati"},       {"KHI", "Karachi"},      {"LHE", "Lahore"},
        {"ISB", "Islamabad"},      {"DAC", "Dhaka"},        {"CMB", "Colombo"},
        {"KTM", "Kathmandu"},      {"SIN", "Singapore"},    {"HKG", "Hong Kong"},
        {"NRT", "Tokyo"},          {"KIX", "Osaka"},        {"ICN", "Seoul"},
        {"TPE", "Taipei"},         {"BKK", "Bangkok"},      {"KUL", "Kuala Lumpur"},
        {"CGK", "Jakarta"},        {"MNL", "Manila"},       {"SGN", "Ho Chi Minh City"},
        {"HAN", "Hanoi"},          {"SYD", "Sydney"},       {"MEL", "Melbourne"},
        {"BNE", "Brisbane"},       {"PER", "Perth"},        {"AKL", "Auckland"},
        {"DXB", "Dubai"},          {"DOH", "Doha"},         {"RUH", "Riyadh"},
        {"BAH", "Bahrain"},        {"MCT", "Muscat"},       {"TLV", "Tel Aviv"},
        {"CAI", "Cairo"},          {"JNB", "Johannesburg"}, {"CPT", "Cape Town"},
        {"LOS", "Lagos"},          {"NBO", "Nairobi"},      {"LHR", "London"},
        {"MAN", "Manchester"},     {"DUB", "Dublin"},       {"AMS", "Amsterdam"},
        {"FRA", "Frankfurt"},      {"CDG", "Paris"},        {"MAD", "Madrid"},
        {"BCN", "Barcelona"},      {"LIS", "Lisbon"},       {"MXP", "Milan"},
        {"FCO", "Rome"},           {"ZRH", "Zurich"},       {"VIE", "Vienna"},
        {"BRU", "Brussels"},       {"CPH", "Copenhagen"},   {"ARN", "Stockholm"},
        {"OSL", "Oslo"},           {"HEL", "Helsinki"},     {"WAW", "Warsaw"},
        {"PRG", "Prague"},         {"BUD", "Budapest"},     {"OTP", "Bucharest"},
        {"ATH", "Athens"},         {"IST", "Istanbul"},     {"IAD", "Ashburn"},
        {"EWR", "Newark"},         {"JFK", "New York"},     {"BOS", "Boston"},
        {"ORD", "Chicago"},        {"DFW", "Dallas"},       {"IAH", "Houston"},
        {"ATL", "Atlanta"},        {"MIA", "Miami"},        {"DEN", "Denver"},
        {"LAX", "Los Angeles"},    {"SJC", "San Jose"},     {"SEA", "Seattle"},
        {"PHX", "Phoenix"},        {"YYZ", "Toronto"},      {"YUL", "Montréal"},
        {"YVR", "Vancouver"},      {"MEX", "Mexico City"},  {"GRU", "São Paulo"},
        {"GIG", "Rio de Janeiro"}, {"EZE", "Buenos Aires"}, {"SCL", "Santiago"},
        {"BOG", "Bogotá"},         {"LIM", "Lima"},
    };
    QHash<QString, QString> h;
    // City names hold accented letters, so they are read as UTF-8; the codes are plain ASCII.
    for (const auto& r : rows) h.insert(QString::fromLatin1(r[0]), QString::fromUtf8(r[1]));
    return h;
  }();
  const auto it = cities.constFind(code.toUpper());
  // The fallback is the caller's own text, not the upper-case copy used for the lookup.
  return it == cities.constEnd() ? code : it.value();
}

}  // namespace vlm::app
