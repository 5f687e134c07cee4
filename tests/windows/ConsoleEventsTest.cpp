// Ctrl+Break in the console of corvalen-extract.exe: as SIGINT on POSIX,
// what was found is written, one line says so, and the exit status is the
// one Windows gives a program ended by Ctrl+C.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "GeneratedLogs.h"
#include "TempFiles.h"
#include "WindowsText.h"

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

  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  ASSERT_TRUE(::CreatePipe(&readEnd, &writeEnd, &inherit, 0));
  ::SetHandleInformation(writeEnd, HANDLE_FLAG_INHERIT, 0);
  const HANDLE errFile =
      ::CreateFileA(err.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(errFile, INVALID_HANDLE_VALUE);

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = readEnd;
  startup.hStdOutput = errFile;
  startup.hStdError = errFile;
  std::wstring line = L"\"" + WideFromAnsi(CORVALEN_EXTRACT) + L"\" - \"" + WideFromAnsi(out) + L"\"";
  PROCESS_INFORMATION process{};
  // Not in a group of its own: Wine would then ignore every event in it, not
  // only Ctrl+C as Windows does.
  ASSERT_TRUE(::CreateProcessW(WideFromAnsi(CORVALEN_EXTRACT).c_str(), line.data(), nullptr, nullptr, TRUE, 0,
                               nullptr, nullptr, &startup, &process));
  ::CloseHandle(errFile);

  DWORD put = 0;
  ASSERT_TRUE(::WriteFile(writeEnd, kLog.data(), static_cast<DWORD>(kLog.size()), &put, nullptr));
  // Once the pipe is empty the extractor has the log; the event comes while
  // it waits for more.
  DWORD left = kLog.size();
  for (int i = 0; i < 1000 && ::PeekNamedPipe(readEnd, nullptr, 0, nullptr, &left, nullptr) && left > 0; ++i)
    ::Sleep(10);
  ASSERT_EQ(left, 0u);
  ::CloseHandle(readEnd);

  // As the console delivers an event: a thread started in the process at the
  // system's routine that calls the process's handlers. (Wine's
  // GenerateConsoleCtrlEvent reaches no program without a console window.)
  const auto routine = reinterpret_cast<LPTHREAD_START_ROUTINE>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleA("kernelbase.dll"), "CtrlRoutine")));
  ASSERT_NE(routine, nullptr);
  const HANDLE thread = ::CreateRemoteThread(process.hProcess, nullptr, 0, routine,
                                             reinterpret_cast<void*>(std::uintptr_t{c.Event}), 0, nullptr);
  EXPECT_NE(thread, nullptr) << ::GetLastError();
  if (thread != nullptr) ::CloseHandle(thread);
  DWORD waited = ::WaitForSingleObject(process.hProcess, 10000);
  const bool endedWhileReading = waited == WAIT_OBJECT_0;
  if (!endedWhileReading) {
    ::CloseHandle(writeEnd);
    writeEnd = nullptr;
    waited = ::WaitForSingleObject(process.hProcess, 20000);
  }
  if (waited != WAIT_OBJECT_0) ::TerminateProcess(process.hProcess, 99);
  DWORD code = 0;
  ::GetExitCodeProcess(process.hProcess, &code);
  if (writeEnd != nullptr) ::CloseHandle(writeEnd);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);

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
