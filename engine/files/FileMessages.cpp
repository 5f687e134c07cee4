/*
 * Puts together the file layer's failure texts; the refusals also carry a cause that reads well
 * without the file's name.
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

FileError FileRefusal(std::string_view action, std::string_view path, std::string cause) {
  // Built before `cause` is moved from, as the order of a call's arguments is not fixed.
  std::string text = FileFailureText(action, path, cause);
  return FileError(text, std::move(cause));
}

FileError LogAsOutput(std::string_view path) {
  // Shared by both wordings, so they differ only in their subject.
  const std::string why = " the log being read, so it cannot be the statements file too";
  return FileError(QuotedName(path) + " is" + why, "it is" + why);
}

FileError OutputOfAnotherRun(std::string_view path) {
  const std::string why = " the statements file of a run still in progress";
  return FileError(QuotedName(path) + " is" + why, "it is" + why);
}

}  // namespace corvalen
