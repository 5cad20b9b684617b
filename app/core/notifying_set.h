#pragma once
// The one way a plain property of an object is set: a value equal to the one held changes
// nothing (no signal), a new one is stored and announced. UI thread.
#include <QObject>

namespace vlm::app {

// True when the value was new.
template <class Object, class Field, class Value>
bool setNotifying(Object* object, Field& field, const Value& value, void (Object::*changed)()) {
  if (field == value) return false;
  field = value;
  Q_EMIT(object->*changed)();
  return true;
}

}  // namespace vlm::app
