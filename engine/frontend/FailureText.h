// How a failure is told to the user, in every front end.
#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace corvalen {

// What an exception says, as a failure is told: its text, or "Out of memory".
std::string ExceptionText(const std::exception_ptr& failure);

// A failure's text as the user is shown it: a full stop is added unless the
// text ends in one or in a byte of lower code.
std::string FailureText(std::string_view text);

}  // namespace corvalen
