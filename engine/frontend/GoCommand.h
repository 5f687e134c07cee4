// The Go command: the steps from seven typed texts to a closed statements
// file, the same for every front end. A front end only turns what it is
// handed, the outcomes and the progress reports, into what its user sees:
// boxes, a label, lines, an exit status; it asks the files nothing but,
// for a total of several logs, their sizes.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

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

  // The log of `index` in the list given (0 for the one of the texts) is
  // the one that the next input refusal, Reading and LogFinished are about:
  // told before each log is opened, and again before its turn.
  virtual void AtLog(std::size_t /*index*/) {}

  // Every log is open and none was refused; the output is not created yet.
  // A front end that shows how far the whole run has got may ask their
  // sizes here; they stay open until their turn is over.
  virtual void Opened(LogFiles /*logs*/) {}

  // On once both files are open, off once both are closed.
  virtual void Busy(bool busy) = 0;

  // Where the run's progress reports go; empty when nobody looks, so that
  // the run does not make them at all.
  virtual ProgressReceiver Progress() = 0;

  // The log the run reads, told just before its turn starts and valid
  // until the next one's or Busy(false); the run asks it the questions,
  // not the front end.
  virtual void Reading(const InputFile& /*input*/) {}

  // The run reached the end of the log of the last AtLog: what it did there.
  virtual void LogFinished(const RunStats& /*stats*/) {}

  // The run and the closing of every file succeeded: what the run did, over
  // all the logs (the counts added up; the first cut and the first log cut
  // under the run).
  virtual void Finished(const RunStats& /*stats*/) {}

  // A failure during the run or at closing, after the idle state is back.
  // What was found before it is in the statements file.
  virtual void Failed(const std::string& text) = 0;
};

enum class GoOutcome { Done, Refused, Failed };

GoOutcome GoCommand(const SettingsTexts& texts, FileSystem& files, GoFrontEnd& frontEnd,
                    const SettingsRules& rules = {});

// Several logs, read in this order into one statements file: `logs` take
// the place of the texts' input file name, each trimmed (or not) as that
// name would be. The seven texts stay the window's fields, and a list
// beside them, rather than an eighth text, leaves the windows' call as it
// is. Every log is opened before the output is created, which must be none
// of them; each is then read as if it were run alone (its own reader,
// progress, line numbers and JSON `log`), and its records follow those of
// the log before it. The first log that fails ends the run. The logs are
// held open from the check to their turn, so that the file checked is the
// file read: a run over many takes a descriptor or handle for each.
GoOutcome GoCommand(const SettingsTexts& texts, const std::vector<std::string>& logs, FileSystem& files,
                    GoFrontEnd& frontEnd, const SettingsRules& rules = {});

}  // namespace corvalen
