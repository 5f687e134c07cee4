/*
 * Turns a caught exception into words and closes a message for display.
 */
#include "FailureText.h"

#include <exception>
#include <new>

namespace corvalen {

std::string ExceptionText(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::bad_alloc&) {
    return "Out of memory";
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "Unknown failure";
  }
}

std::string FailureText(std::string_view text) {
  std::string shown(text);
  // Without the cast, bytes above 0x7F would be negative where char is signed and get no stop.
  if (!shown.empty() && static_cast<unsigned char>(shown.back()) > '.') shown += '.';
  return shown;
}

}  // namespace corvalen
