/*
 * Rethrows a stored exception to learn its type, since an exception_ptr cannot be inspected
 * directly.
 */
#include "core/error_text.h"

namespace vlm::app {

QString errorText(std::exception_ptr error, const QString& unknown) {
  if (!error) return unknown;
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return unknown;
  }
}

}  // namespace vlm::app
