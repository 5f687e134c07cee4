// The Go command: the steps from seven typed texts to a closed statements
// file, the same for every front end. A front end only turns what it is
// handed, the outcomes and the progress reports, into what its user sees:
// boxes, a label, lines, an exit status; it asks the files nothing.
#pragma once

#include <string>

#include "File.h"
#include "Progress.h"
#include "RunSettings.h"
#include "RunStats.h"

namespace corvalen {

// Why a run was not started, in the order the checks are made.
enum class Refusal { Position, Input, Output };

// The message a refusal is told with ("Cannot open input file").
const char* RefusalMessage(Refusal refusal);

// What a front end is told of one Go command, in this order: either one
// Refused, or Busy(true), the progress texts, Busy(false), and then Finished
// or, if the run or the closing of a file failed, Failed.
class GoFrontEnd {
 public:
  virtual ~GoFrontEnd() = default;

  // The settings are good; nothing is open yet.
  virtual void Starting(const RunSettings& /*settings*/) {}

  // Nothing was created or truncated. `cause` is why, in the words that
  // follow the file's name ("No such file or directory"; FileError::Cause),
  // empty for the position. An output refusal is told while the input is
  // still open: it is closed when this returns.
  virtual void Refused(Refusal refusal, const std::string& cause) = 0;

  // On once both files are open, off once both are closed.
  virtual void Busy(bool busy) = 0;

  // Where the run's progress reports go; empty when nobody looks, so that
  // the run does not make them at all.
  virtual ProgressReceiver Progress() = 0;

  // The log the run reads, told just before the run starts and valid until
  // Busy(false); the run asks it the questions, not the front end.
  virtual void Reading(const InputFile& /*input*/) {}

  // The run and the closing of both files succeeded: what the run did.
  virtual void Finished(const RunStats& /*stats*/) {}

  // A failure during the run or at closing, after the idle state is back.
  // What was found before it is in the statements file.
  virtual void Failed(const std::string& text) = 0;
};

enum class GoOutcome { Done, Refused, Failed };

GoOutcome GoCommand(const SettingsTexts& texts, FileSystem& files, GoFrontEnd& frontEnd,
                    const SettingsRules& rules = {});

}  // namespace corvalen
