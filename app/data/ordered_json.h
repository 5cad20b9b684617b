#pragma once
// A small JSON value that keeps what QJsonDocument drops and the history file needs: the
// order of an object's keys, and whether a number was written as an integer ("3" vs "3.0").
// Parsing is strict RFC 8259; writing is compact, with only the escapes JSON requires.
#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace vlm::app::json {

struct Value;
using Array = std::vector<Value>;
using Object = std::vector<std::pair<QString, Value>>;

struct Number {
  double value = 0;
  std::optional<qint64> integer;  // set when written without fraction or exponent and in range
};

struct Value {
  std::variant<std::monostate, bool, Number, QString, std::shared_ptr<Array>, std::shared_ptr<Object>> v;

  static Value null() { return {}; }
  static Value boolean(bool b) { return Value{b}; }
  static Value integer(qint64 i) { return Value{Number{static_cast<double>(i), i}}; }
  static Value real(double d) { return Value{Number{d, std::nullopt}}; }
  static Value string(QString s) { return Value{std::move(s)}; }
  static Value array(Array a) { return Value{std::make_shared<Array>(std::move(a))}; }
  static Value object(Object o) { return Value{std::make_shared<Object>(std::move(o))}; }

  bool isNull() const { return std::holds_alternative<std::monostate>(v); }
  bool isNumber() const { return std::holds_alternative<Number>(v); }
  bool isInteger() const { return isNumber() && std::get<Number>(v).integer.has_value(); }
  bool isString() const { return std::holds_alternative<QString>(v); }
  bool isArray() const { return std::holds_alternative<std::shared_ptr<Array>>(v); }
  bool isObject() const { return std::holds_alternative<std::shared_ptr<Object>>(v); }
  double number() const { return std::get<Number>(v).value; }
  qint64 integer() const { return *std::get<Number>(v).integer; }
  const QString& string() const { return std::get<QString>(v); }
  const Array& array() const { return *std::get<std::shared_ptr<Array>>(v); }
  const Object& object() const { return *std::get<std::shared_ptr<Object>>(v); }
};

// The value of `key` in an object, or nothing when the key is absent.
const Value* find(const Object& object, const QString& key);

// Throws std::runtime_error naming the position of the first fault. Input must be UTF-8.
Value parse(const QByteArray& utf8);
QByteArray write(const Value& value);
// A double in the shortest form that reads back to the same value; whole values keep ".0".
QByteArray writeDouble(double d);

}  // namespace vlm::app::json
