// corvalen-extract.exe and the names a Windows user gives it: names the ANSI
// code page cannot hold, paths past MAX_PATH, and names that Windows turns
// into devices.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GeneratedLogs.h"
#include "Subprocess.h"
#include "TempFiles.h"
#include "WindowsText.h"

namespace corvalen {
namespace {

using testing::kLead;
using testing::ProcessResult;
using testing::ReadWideFile;
using testing::WriteWideFile;

const std::string kLog = kLead + "UPDATE TESTDTA.F1 SET A=1\r\n" + kLead + "DELETE FROM TESTDTA.F2\r\n";
const std::string kStatements = "UPDATE TESTDTA.F1 SET A=1;\r\nDELETE FROM TESTDTA.F2;\r\n";

// Every file here is reached through "\\?\", so that the test's own access
// does not depend on what it tests.
std::wstring Literal(const std::wstring& path) { return L"\\\\?\\" + path; }

std::vector<std::wstring> Listing(const std::wstring& dir) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found{};
  const HANDLE search = ::FindFirstFileW(Literal(dir + L"\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") names.push_back(name);
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  return names;
}

class ExtractNames : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string dir = testing::MakeTempDirectory("corvalen-names-");
    ASSERT_FALSE(dir.empty());
    // Made full and plain: "\\?\" takes a name as it is, doubled separators included.
    const std::wstring given = WideFromAnsi(dir);
    wchar_t full[MAX_PATH];
    const DWORD n = ::GetFullPathNameW(given.c_str(), MAX_PATH, full, nullptr);
    ASSERT_TRUE(n > 0 && n < MAX_PATH);
    dir_.assign(full, n);
  }
  void TearDown() override { Remove(dir_); }

  static void Remove(const std::wstring& dir) {
    for (const std::wstring& name : Listing(dir)) {
      const std::wstring path = dir + L"\\" + name;
      const DWORD attributes = ::GetFileAttributesW(Literal(path).c_str());
      if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        Remove(path);
      else
        ::DeleteFileW(Literal(path).c_str());
    }
    ::RemoveDirectoryW(Literal(dir).c_str());
  }

  std::wstring Path(const std::wstring& name) const { return dir_ + L"\\" + name; }

  static ProcessResult Extract(std::vector<std::wstring> args) {
    args.insert(args.begin(), WideFromAnsi(CORVALEN_EXTRACT));
    return testing::RunProcess(args);
  }

  std::wstring dir_;
};

// Czech, Polish, Chinese and an emoji: outside code page 1252, and the
// emoji outside every ANSI code page.
TEST_F(ExtractNames, NamesOutsideTheAnsiCodePageOpenAndAreShownAsTyped) {
  const std::wstring names[][2] = {
      {L"\u017Elu\u0165.log", L"v\u00FDpis \u017Elu\u0165.sql"},
      {L"\u65E5\u5FD7.log", L"\u65E5\u5FD7.sql"},
      {L"\u0141ukasz \U0001F600.log", L"\u0141ukasz \U0001F600.sql"},
  };
  for (const auto& pair : names) {
    SCOPED_TRACE(Utf8FromWide(pair[0]));
    ASSERT_TRUE(WriteWideFile(Path(pair[0]), kLog));
    const ProcessResult r = Extract({Path(pair[0]), Path(pair[1])});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadWideFile(Path(pair[1])), kStatements);
  }
  // A name in a message is the name typed, in UTF-8 where it is not a console.
  const std::wstring missing = Path(L"chyb\u00ED \u65E5\u5FD7.log");
  const ProcessResult r = Extract({missing, Path(L"out.sql")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.rfind("corvalen-extract: Cannot open input file '" + Utf8FromWide(missing) + "': ", 0), 0u)
      << r.err;
  EXPECT_EQ(ReadWideFile(Path(L"out.sql")), "<missing>");
}

// Prefixes and the separator stay texts of the ANSI code page, compared
// byte for byte with the log.
TEST_F(ExtractNames, PrefixesAreTextsOfTheAnsiCodePage) {
  const std::wstring prefix = L"UPDATE \u00C9T\u00C9";
  const std::string ansi = AnsiFromWide(prefix);
  ASSERT_EQ(ansi.size(), prefix.size()) << "the code page should hold these letters";
  ASSERT_TRUE(WriteWideFile(Path(L"log"), kLead + ansi + " SET X=1\r\n" + kLead + "UPDATE ETE SET Y=2\r\n"));
  const ProcessResult r = Extract({L"--update", prefix, L"--separator", L"\u00A7", Path(L"log"), Path(L"out")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadWideFile(Path(L"out")), ansi + " SET X=1" + AnsiFromWide(L"\u00A7") + "\r\n");
}

// A value the code page cannot hold is no value at all: taken as its nearest
// letters (fullwidth ones become ASCII) or as '?', it would find other
// statements than those asked for. A usage error names the option and the
// first character lost; nothing is run.
TEST_F(ExtractNames, OptionValuesTheAnsiCodePageCannotHoldAreUsageErrors) {
  if (::GetACP() == CP_UTF8) GTEST_SKIP() << "the ANSI code page is UTF-8 here: it holds every character";
  ASSERT_TRUE(WriteWideFile(Path(L"log"), kLog + kLead + "INSERT INTO TESTDTA.F3 VALUES (1)\r\n"));
  struct Case {
    std::wstring option;
    std::wstring value;
    std::string lost;  // UTF-8
  } cases[] = {
      {L"--insert", L"\u63D2\u5165", "\u63D2"},                            // Chinese: '??' once
      {L"--insert", L"\uFF29\uFF2E\uFF33\uFF25\uFF32\uFF34", "\uFF29"},    // fullwidth: best fit to INSERT
      {L"--update", L"UPDATE \u0422ESTDTA.F", "\u0422"},                   // a Cyrillic Te among Latin letters
      {L"--delete", L"DELETE \U0001F600", "\U0001F600"},                    // outside every code page
      {L"--separator", L" \u2713", "\u2713"},
      {L"--position", L"\uFF12\uFF19", "\uFF12"},                           // fullwidth 29
      {L"--position", L"\u22125", "\u2212"},                                // a minus sign
      {L"--position", L"\uFF0B29", "\uFF0B"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8FromWide(c.option + L" " + c.value));
    for (const bool joined : {false, true}) {
      std::vector<std::wstring> args = {c.option, c.value};
      if (joined) args = {c.option + L"=" + c.value};
      args.insert(args.end(), {Path(L"log"), Path(L"out")});
      const ProcessResult r = Extract(args);
      EXPECT_EQ(r.status, 2) << r.err;
      EXPECT_EQ(r.err, "corvalen-extract: option '" + Utf8FromWide(c.option) + "' holds '" + c.lost +
                           "', which the ANSI code page (" + std::to_string(::GetACP()) +
                           ") cannot hold\nTry 'corvalen-extract --help'.\n");
    }
  }
  // Typed dashes that a word processor made into an em dash name an option.
  const ProcessResult dash = Extract({L"\u2014quiet", Path(L"log"), Path(L"out")});
  EXPECT_EQ(dash.status, 2);
  EXPECT_EQ(dash.err, "corvalen-extract: unknown option '\u2014quiet'\nTry 'corvalen-extract --help'.\n");
  EXPECT_EQ(Listing(dir_), std::vector<std::wstring>{L"log"});
}

// Folders of 50 characters, deep enough for the names to pass 260.
TEST_F(ExtractNames, PathsLongerThanMaxPath) {
  std::wstring deep = dir_;
  while (deep.size() < 300) {
    deep += L"\\" + std::wstring(49, L'd') + static_cast<wchar_t>(L'0' + deep.size() % 10);
    ASSERT_TRUE(::CreateDirectoryW(Literal(deep).c_str(), nullptr));
  }
  const std::wstring log = deep + L"\\\u65E5\u5FD7.log";
  const std::wstring out = deep + L"\\statements.sql";
  ASSERT_GT(log.size(), 300u);
  ASSERT_TRUE(WriteWideFile(log, kLog));
  ProcessResult r = Extract({log, out});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadWideFile(out), kStatements);
  // Relative to a long folder's parent, with forward slashes and "..".
  std::wstring slashes = deep + L"\\..\\" + deep.substr(deep.rfind(L'\\') + 1) + L"\\again.sql";
  for (wchar_t& c : slashes)
    if (c == L'\\') c = L'/';
  r = Extract({log, slashes});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadWideFile(deep + L"\\again.sql"), kStatements);
  // The log as its own output is still known by a long name.
  r = Extract({log, deep + L"\\..\\" + deep.substr(deep.rfind(L'\\') + 1) + L"\\\u65E5\u5FD7.log"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(ReadWideFile(log), kLog);
}

struct DeviceCase {
  const wchar_t* Name;
  const char* Device;
};

// Such a name written to would lose every statement, or send them to a port:
// refused before anything is opened, with the device named.
TEST_F(ExtractNames, NamesThatWindowsTurnsIntoDevicesAreRefused) {
  ASSERT_TRUE(WriteWideFile(Path(L"log"), kLog));
  const DeviceCase cases[] = {
      {L"nul.txt", "NUL"}, {L"NUL.sql", "NUL"}, {L"nul.", "NUL"},   {L"aux.txt", "AUX"},
      {L"com1.log", "COM1"}, {L"COM1", "COM1"}, {L"lpt1.sql", "LPT1"}, {L"con", "CON"},
      {L"Prn .out", "PRN"},
  };
  for (const DeviceCase& c : cases) {
    const std::wstring output = Path(c.Name);
    const ProcessResult r = Extract({Path(L"log"), output});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err, "corvalen-extract: Cannot open output file '" + Utf8FromWide(output) +
                         "': Windows takes this name for the device " + c.Device + ", not for a file\n");
  }
  EXPECT_EQ(Listing(dir_), std::vector<std::wstring>{L"log"});
  EXPECT_EQ(ReadWideFile(Path(L"log")), kLog);
}

// The null device asked for on purpose, as /dev/null is on POSIX.
TEST_F(ExtractNames, NulAloneAndTheDeviceNamespaceStayAllowed) {
  ASSERT_TRUE(WriteWideFile(Path(L"log"), kLog));
  for (const std::wstring output : {L"NUL", L"nul", L"\\\\.\\NUL"}) {
    const ProcessResult r = Extract({L"--stats", Path(L"log"), output});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("2 statements written"), std::string::npos) << r.err;
  }
  EXPECT_EQ(Listing(dir_), std::vector<std::wstring>{L"log"});
}

}  // namespace
}  // namespace corvalen
