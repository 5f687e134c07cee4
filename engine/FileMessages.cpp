/*
 * Joins the file layers' failure texts from plain pieces, with each path put through QuotedName;
 * only FileFailureText takes a cause from its caller, the other two have theirs fixed.
 */
#include "FileMessages.h"

#include "QuotedName.h"

namespace corvalen {

std::string FileFailureText(std::string_view action, std::string_view path, std::string_view cause) {
  std::string text(action);
  text += ' ';
  text += QuotedName(path);
  text += ": ";
  text += cause;
  return text;
}

std::string LogAsOutputText(std::string_view path) {
  return QuotedName(path) + " is the log being read, so it cannot be the statements file too";
}

std::string OutputOfAnotherRunText(std::string_view path) {
  return QuotedName(path) + " is the statements file of a run still in progress";
}

}  // namespace corvalen
