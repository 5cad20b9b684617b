/*
 * Turns UTF-8 JSON text into Value trees and back, keeping key order and the written form of
 * integers. Parsing is a recursive descent over one byte cursor that the Parser methods share:
 * value looks at the next byte and hands over to the method for that kind, which leaves the cursor
 * just past what it read. A fault throws from where it is found, so a partial tree never reaches
 * the caller. Writing walks the tree and appends to one buffer, with writeDouble forming the
 * numbers that have no integer.
 */
#include "data/ordered_json.h"

#include <QStringDecoder>

#include <charconv>
#include <cmath>
#include <stdexcept>
#include <string>

namespace vlm::app::json {

namespace {

// Borrows the caller's bytes without copying them, so they must outlive the parser. The cursor
// only moves forward, so one parser reads one document.
class Parser {
 public:
  explicit Parser(const QByteArray& in) : s_(in.constData()), n_(static_cast<size_t>(in.size())) {}

  Value document() {
    skipSpace();
    Value v = value(0);
    skipSpace();
    if (i_ != n_) fail("trailing characters");
    return v;
  }

 private:
  [[noreturn]] void fail(const char* what) const {
    throw std::runtime_error(std::string("JSON: ") + what + " at offset " + std::to_string(i_));
  }
  void skipSpace() {
    while (i_ < n_ && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r')) ++i_;
  }
  // Moves the cursor only on a full match, so value can try one word after another. What follows
  // the word is left to the caller: in "nullx" the x fails as a trailing character.
  bool literal(const char* word) {
    const size_t len = std::char_traits<char>::length(word);
    if (n_ - i_ >= len && std::string_view(s_ + i_, len) == word) {
      i_ += len;
      return true;
    }
    return false;
  }
  Value value(int depth) {
    // Each level of nesting takes stack frames, so the depth has to be bounded. The outermost
    // value has depth 0; an array at depth 256 is still read, but an element inside it fails.
    if (depth > 256) fail("nesting too deep");
    if (i_ >= n_) fail("unexpected end");
    const char c = s_[i_];
    if (c == '{') return objectValue(depth);
    if (c == '[') return arrayValue(depth);
    if (c == '"') return Value::string(stringValue());
    if (literal("null")) return Value::null();
    if (literal("true")) return Value::boolean(true);
    if (literal("false")) return Value::boolean(false);
    if (c == '-' || (c >= '0' && c <= '9')) return numberValue();
    fail("unexpected character");
  }
  Value objectValue(int depth) {
    ++i_;
    Object o;
    skipSpace();
    if (i_ < n_ && s_[i_] == '}') {
      ++i_;
      return Value::object(std::move(o));
    }
    for (;;) {
      skipSpace();
      if (i_ >= n_ || s_[i_] != '"') fail("expected a key");
      QString key = stringValue();
      skipSpace();
      if (i_ >= n_ || s_[i_] != ':') fail("expected ':'");
      ++i_;
      skipSpace();
      Value v = value(depth + 1);
      // Duplicate keys are all kept, in the order read; find then returns the first.
      o.emplace_back(std::move(key), std::move(v));
      skipSpace();
      // A comma leads back to the key check, so {"a":1,} fails there instead of closing the
      // object.
      if (i_ < n_ && s_[i_] == ',') {
        ++i_;
        continue;
      }
      if (i_ < n_ && s_[i_] == '}') {
        ++i_;
        return Value::object(std::move(o));
      }
      fail("expected ',' or '}'");
    }
  }
  Value arrayValue(int depth) {
    ++i_;
    Array a;
    skipSpace();
    if (i_ < n_ && s_[i_] == ']') {
      ++i_;
      return Value::array(std::move(a));
    }
    for (;;) {
      skipSpace();
      a.push_back(value(depth + 1));
      skipSpace();
      if (i_ < n_ && s_[i_] == ',') {
        ++i_;
        continue;
      }
      if (i_ < n_ && s_[i_] == ']') {
        ++i_;
        return Value::array(std::move(a));
      }
      fail("expected ',' or ']'");
    }
  }
  static int hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }
  // Reads four hex digits into one UTF-16 unit: 00e9 gives 14 * 16 + 9 = 233. The length is
  // checked first, so the loop cannot run past the input.
  char16_t unit() {
    if (n_ - i_ < 4) fail("short \\u escape");
    int u = 0;
    for (int k = 0; k < 4; ++k) {
      const int h = hex(s_[i_ + k]);
      if (h < 0) fail("bad \\u escape");
      u = u * 16 + h;
    }
    i_ += 4;
    return static_cast<char16_t>(u);
  }
  // Gathers plain bytes in raw and decodes them a run at a time. A run ends only at a quote or a
  // backslash, bytes that never occur inside a multi-byte UTF-8 sequence, so no valid character is
  // split between two runs.
  QString stringValue() {
    ++i_;  // opening quote
    QByteArray raw;
    QString out;
    auto flushRaw = [&] {
      if (raw.isEmpty()) return;
      // Stateless makes a sequence cut off at the end of the run an error, not something held back
      // for more input.
      auto decode = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
      QString part = decode(raw);
      if (decode.hasError()) fail("text is not UTF-8");
      out += part;
      raw.clear();
    };
    for (;;) {
      if (i_ >= n_) fail("unterminated string");
      const char c = s_[i_];
      if (c == '"') {
        ++i_;
        flushRaw();
        return out;
      }
      if (static_cast<unsigned char>(c) < 0x20) fail("control character in string");
      if (c != '\\') {
        raw.append(c);
        ++i_;
        continue;
      }
      // The text before the escape must be in out before the escaped character is added, or the
      // two would change places.
      flushRaw();
      ++i_;
      if (i_ >= n_) fail("unterminated escape");
      const char e = s_[i_++];
      switch (e) {
        case '"':
          out += QLatin1Char('"');
          break;
        case '\\':
          out += QLatin1Char('\\');
          break;
        case '/':
          out += QLatin1Char('/');
          break;
        case 'b':
          out += QChar(0x08);
          break;
        case 'f':
          out += QChar(0x0C);
          break;
        case 'n':
          out += QLatin1Char('\n');
          break;
        case 'r':
          out += QLatin1Char('\r');
          break;
        case 't':
          out += QLatin1Char('\t');
          break;
        case 'u':
          // A character beyond 16 bits comes as two escapes; each adds its surrogate, and the two
          // units side by side form the pair.
          out += QChar(unit());
          break;
        default:
          fail("bad escape");
      }
    }
  }
  // Checks the JSON grammar first and converts the exact slice afterwards, so from_chars sees only
  // forms that JSON allows.
  Value numberValue() {
    const size_t start = i_;
    bool integral = true;
    if (s_[i_] == '-') ++i_;
    if (i_ >= n_) fail("bad number");
    // A leading zero ends the integer part: in "01" the number is 0, and the caller then fails on
    // the 1.
    if (s_[i_] == '0') {
      ++i_;
    } else if (s_[i_] >= '1' && s_[i_] <= '9') {
      while (i_ < n_ && s_[i_] >= '0' && s_[i_] <= '9') ++i_;
    } else {
      fail("bad number");
    }
    if (i_ < n_ && s_[i_] == '.') {
      integral = false;
      ++i_;
      if (i_ >= n_ || s_[i_] < '0' || s_[i_] > '9') fail("bad fraction");
      while (i_ < n_ && s_[i_] >= '0' && s_[i_] <= '9') ++i_;
    }
    if (i_ < n_ && (s_[i_] == 'e' || s_[i_] == 'E')) {
      integral = false;
      ++i_;
      if (i_ < n_ && (s_[i_] == '+' || s_[i_] == '-')) ++i_;
      if (i_ >= n_ || s_[i_] < '0' || s_[i_] > '9') fail("bad exponent");
      while (i_ < n_ && s_[i_] >= '0' && s_[i_] <= '9') ++i_;
    }
    Number num;
    const char* b = s_ + start;
    const char* e = s_ + i_;
    if (integral) {
      qint64 v = 0;
      auto r = std::from_chars(b, e, v);
      // An integer too large for 64 bits, such as 9223372036854775808, leaves integer unset and
      // lives on as a double only.
      if (r.ec == std::errc() && r.ptr == e) num.integer = v;
    }
    double d = 0;
    auto r = std::from_chars(b, e, d);
    // A magnitude outside double's range is no error here: from_chars leaves d alone, so 1e999
    // reads as 0.
    if (r.ec != std::errc() && r.ec != std::errc::result_out_of_range) fail("bad number");
    num.value = num.integer ? static_cast<double>(*num.integer) : d;
    return Value{num};
  }

  const char* s_;
  size_t n_;
  size_t i_ = 0;
};

void writeString(QByteArray& out, const QString& s) {
  out.append('"');
  const QByteArray utf8 = s.toUtf8();
  for (char c : utf8) {
    // Unsigned, because char may be signed: the bytes of non-ASCII characters would then be
    // negative and pass for control characters below.
    const auto u = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        out.append("\\\"");
        break;
      case '\\':
        out.append("\\\\");
        break;
      case '\b':
        out.append("\\b");
        break;
      case '\f':
        out.append("\\f");
        break;
      case '\n':
        out.append("\\n");
        break;
      case '\r':
        out.append("\\r");
        break;
      case '\t':
        out.append("\\t");
        break;
      default:
        if (u < 0x20) {
          static const char digits[] = "0123456789abcdef";
          out.append("\\u00");
          // The high and low half of the byte give one digit each: 0x1f becomes 1 and f.
          out.append(digits[u >> 4]);
          out.append(digits[u & 15]);
        } else {
          out.append(c);
        }
    }
  }
  out.append('"');
}

// The final branch takes objects without a test, so a new kind in the variant needs a branch
// before it.
void writeValue(QByteArray& out, const Value& v) {
  if (v.isNull()) {
    out.append("null");
  } else if (const bool* b = std::get_if<bool>(&v.v)) {
    out.append(*b ? "true" : "false");
  } else if (const Number* n = std::get_if<Number>(&v.v)) {
    if (n->integer) {
      out.append(QByteArray::number(*n->integer));
    } else {
      out.append(writeDouble(n->value));
    }
  } else if (v.isString()) {
    writeString(out, v.string());
  } else if (v.isArray()) {
    out.append('[');
    bool first = true;
    for (const Value& e : v.array()) {
      if (!first) out.append(',');
      first = false;
      writeValue(out, e);
    }
    out.append(']');
  } else {
    out.append('{');
    bool first = true;
    for (const auto& [k, e] : v.object()) {
      if (!first) out.append(',');
      first = false;
      writeString(out, k);
      out.append(':');
      writeValue(out, e);
    }
    out.append('}');
  }
}

}  // namespace

// A linear scan. The pointer goes into the object itself and is valid only until that object is
// changed or destroyed.
const Value* find(const Object& object, const QString& key) {
  for (const auto& [k, v] : object) {
    if (k == key) return &v;
  }
  return nullptr;
}

Value parse(const QByteArray& utf8) { return Parser(utf8).document(); }

QByteArray write(const Value& value) {
  QByteArray out;
  writeValue(out, value);
  return out;
}

QByteArray writeDouble(double d) {
  // JSON has no NaN or infinity; callers keep them out, this keeps the file readable anyway.
  if (!std::isfinite(d)) return QByteArrayLiteral("0.0");
  // Room enough in both notations: plain text has at most 21 digits before the point, or about 25
  // characters for a small fraction, so r.ec needs no check.
  char buf[64];
  const double a = std::fabs(d);
  const bool plain = a == 0 || (a >= 1e-6 && a < 1e21);
  auto r = std::to_chars(buf, buf + sizeof buf, d, plain ? std::chars_format::fixed : std::chars_format::scientific);
  QByteArray s(buf, static_cast<qsizetype>(r.ptr - buf));
  if (plain) {
    // Without the suffix, 3.0 would be written as "3" and parse back as an integer.
    if (!s.contains('.')) s.append(".0");
  } else {
    // "1e-07" -> "1e-7"
    const int e = s.indexOf('e');
    if (e >= 0) {
      QByteArray mant = s.left(e);
      QByteArray exp = s.mid(e + 1);
      QByteArray sign;
      // The sign comes off first because the zeros to strip stand behind it; "1e+21" has none and
      // comes out unchanged.
      if (exp.startsWith('+') || exp.startsWith('-')) {
        sign = exp.left(1);
        exp = exp.mid(1);
      }
      while (exp.size() > 1 && exp.startsWith('0')) exp = exp.mid(1);
      s = mant + 'e' + sign + exp;
    }
  }
  return s;
}

}  // namespace vlm::app::json
