// Ctrl+Break in the console of corvalen-extract.exe: as SIGINT on POSIX,
// what was found is written, one line says so, and the exit status is the
// one Windows gives a program ended by Ctrl+C.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "GeneratedLogs.h"
#include "Subprocess.h"
#include "TempFiles.h"

namespace corvalen {
namespace {

using testing::kLead;

const std::string kLog = kLead + "UPDATE TESTDTA.F1 SET A=1\r\n" + kLead + "DELETE FROM TESTDTA.F2\r\n";
const std::string kStatements = "UPDATE TESTDTA.F1 SET A=1;\r\nDELETE FROM TESTDTA.F2;\r\n";

struct EventCase {
  DWORD Event;
  const char* Told;
};

class ConsoleEvents : public testing::TempDirTest, public ::testing::WithParamInterface<EventCase> {};

// The extractor reads a log from a pipe that stays open, so that the event
// comes while a read waits.
TEST_P(ConsoleEvents, WhatWasFoundIsWrittenOneLineSaysSoAndTheStatusIsCtrlCs) {
  const EventCase& c = GetParam();
  const std::string out = Path("out.sql");
  const std::string err = Path("err");

  testing::PipedProcess run({CORVALEN_EXTRACT, "-", out}, err);
  ASSERT_TRUE(run.Started()) << run.Error();

  DWORD put = 0;
  ASSERT_TRUE(::WriteFile(run.Input(), kLog.data(), static_cast<DWORD>(kLog.size()), &put, nullptr));
  // Once the pipe is empty the extractor has the log; the event comes while
  // it waits for more.
  DWORD left = kLog.size();
  for (int i = 0; i < 1000 && ::PeekNamedPipe(run.ProgramsEnd(), nullptr, 0, nullptr, &left, nullptr) && left > 0;
       ++i)
    ::Sleep(10);
  ASSERT_EQ(left, 0u);
  run.CloseProgramsEnd();

  // As the console delivers an event: a thread started in the process at the
  // system's routine that calls the process's handlers. (Wine's
  // GenerateConsoleCtrlEvent reaches no program without a console window.)
  const auto routine = reinterpret_cast<LPTHREAD_START_ROUTINE>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleA("kernelbase.dll"), "CtrlRoutine")));
  ASSERT_NE(routine, nullptr);
  const HANDLE thread = ::CreateRemoteThread(run.Process(), nullptr, 0, routine,
                                             reinterpret_cast<void*>(std::uintptr_t{c.Event}), 0, nullptr);
  EXPECT_NE(thread, nullptr) << ::GetLastError();
  if (thread != nullptr) ::CloseHandle(thread);
  const bool endedWhileReading = ::WaitForSingleObject(run.Process(), 10000) == WAIT_OBJECT_0;
  if (!endedWhileReading) run.CloseInput();
  const DWORD code = run.Wait(20000);

  EXPECT_TRUE(endedWhileReading) << "the read that waited was not stopped";
  EXPECT_EQ(code, DWORD{STATUS_CONTROL_C_EXIT});
  EXPECT_EQ(ReadAll(err), std::string("corvalen-extract: interrupted by ") + c.Told +
                             "; the statements found until then are in '" + out + "'\n");
  EXPECT_EQ(ReadAll(out), kStatements);
}

INSTANTIATE_TEST_SUITE_P(Events, ConsoleEvents,
                         ::testing::Values(EventCase{CTRL_C_EVENT, "Ctrl+C"}, EventCase{CTRL_BREAK_EVENT, "Ctrl+Break"},
                                           EventCase{CTRL_CLOSE_EVENT, "the console closing"}),
                         [](const ::testing::TestParamInfo<EventCase>& tested) {
                           return std::string(tested.param.Event == CTRL_C_EVENT       ? "CtrlC"
                                              : tested.param.Event == CTRL_BREAK_EVENT ? "CtrlBreak"
                                                                                     : "ConsoleClosed");
                         });

}  // namespace
}  // namespace corvalen
