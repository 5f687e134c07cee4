// The extractor against what the system does to names and permissions: a
// umask, modes that allow writing but not reading, locks the log's writer
// holds, names with control bytes, the log seen through an overlay mount,
// and how each refusal is told.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "ByteModel.h"
#include "Extractor.h"
#include "GeneratedLogs.h"
#include "Subprocess.h"
#include "TempFiles.h"

namespace corvalen {
namespace {

namespace fs = std::filesystem;
using testing::Extract;
using testing::ExtractorPath;
using testing::kLead;
using testing::ProcessResult;
using testing::RunProcess;

std::string SomeLog() {
  std::string log;
  for (int i = 0; i < 500; ++i) log += kLead + "INSERT INTO TESTDTA.F0911 VALUES (" + std::to_string(i) + ")\r\n";
  return log;
}

std::string TheLogAsItsOwnOutput(const std::string& output) {
  return "corvalen-extract: Cannot open output file '" + output +
         "': it is the log being read, so it cannot be the statements file too\n";
}

class NamesAndPermissions : public testing::TempDirTest {
 protected:
  void TearDown() override {
    for (auto m = mounts_.rbegin(); m != mounts_.rend(); ++m) ::umount2(m->c_str(), MNT_DETACH);
    TempDirTest::TearDown();
  }
  static ProcessResult Shell(const std::string& script) { return RunProcess({"/bin/sh", "-c", script}); }
  std::vector<std::string> mounts_;
};

TEST_F(NamesAndPermissions, UnderUmask0222ANewOutputIsCreatedAndAReadOnlyOneRefusedUntouched) {
  const std::string log = SomeLog();
  Write(Path("log"), log);
  const std::string kept = "UPDATE TESTDTA.F9 SET B=2;\r\n";  // a statements file, refused for its mode alone
  Write(Path("readonly"), kept);
  ::chmod(Path("readonly").c_str(), 0444);
  const std::string extract = std::string("umask 0222; exec ") + ExtractorPath() + " ";
  const ProcessResult created = Shell(extract + Path("log") + " " + Path("new"));
  EXPECT_EQ(created.status, 0) << created.err;
  EXPECT_EQ(ReadAll(Path("new")), testing::DefaultOutput(log));
  EXPECT_EQ(fs::status(Path("new")).permissions(), fs::perms(0444));  // as `cat > new` leaves it

  const ProcessResult refused = Shell(extract + Path("log") + " " + Path("readonly"));
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "corvalen-extract: Cannot open output file '" + Path("readonly") + "': Permission denied\n");
  EXPECT_EQ(ReadAll(Path("readonly")), kept);
  const ProcessResult missing = Shell(extract + Path("missing") + " " + Path("none"));
  EXPECT_EQ(missing.status, 1);
  EXPECT_FALSE(fs::exists(Path("none")));
}

TEST_F(NamesAndPermissions, AnOutputThatMayBeWrittenButNotReadIsWritten) {
  const std::string log = SomeLog();
  Write(Path("log"), log);
  Write(Path("out"), "old");
  ::chmod(Path("out").c_str(), 0200);
  // Root reads any file; without the capabilities that allow it, root is
  // held to the modes like anyone.
  std::vector<std::string> asOwner;
  if (::geteuid() == 0) {
    if (!fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "running as root, and no setpriv to give up reading any file";
    asOwner = {"/usr/bin/setpriv", "--bounding-set=-dac_override,-dac_read_search", "--"};
    const ProcessResult cannot = RunProcess({asOwner[0], asOwner[1], asOwner[2], "/bin/cat", Path("out")});
    if (cannot.status == 0) GTEST_SKIP() << "setpriv did not take away reading any file here";
  }
  asOwner.insert(asOwner.end(), {ExtractorPath(), Path("log"), Path("out")});
  const ProcessResult r = RunProcess(asOwner);
  EXPECT_EQ(r.status, 0) << r.err;
  ::chmod(Path("out").c_str(), 0600);
  EXPECT_EQ(ReadAll(Path("out")), testing::DefaultOutput(log));
}

TEST_F(NamesAndPermissions, ALogItsWriterHoldsLockedIsRead) {
  const std::string log = SomeLog();
  Write(Path("log"), log);
  // `flock log -c 'job >> log'`, and a writer that locks with fcntl (lockf).
  const int writer = ::open(Path("log").c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(::flock(writer, LOCK_EX | LOCK_NB), 0);
  ProcessResult r = Extract({Path("log"), Path("out")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadAll(Path("out")), testing::DefaultOutput(log));
  ASSERT_EQ(::lockf(writer, F_LOCK, 0), 0);
  r = Extract({Path("log"), Path("out2")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadAll(Path("out2")), testing::DefaultOutput(log));
  // A file some program holds locked is still no statements file.
  r = Extract({Path("out"), Path("log")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(ReadAll(Path("log")), log);
  ::close(writer);
}

TEST_F(NamesAndPermissions, ControlBytesInNamesAreShownEscaped) {
  Write(Path("log"), SomeLog());
  const struct {
    std::string input;
    std::string output;
    std::string shown;  // the quoted name in the line
  } cases[] = {
      {Path("log"), Path("no/\033[2J\033[31mred\a!"), "'" + Path("no/") + "'$'\\033''[2J'$'\\033''[31mred'$'\\a''!'"},
      {Path("log"), Path("no/x\ncorvalen-extract: done"),
       "'" + Path("no/x") + "'$'\\n''corvalen-extract: done'"},
      {Path("missing\r\033]0;title\a."), Path("out"), "'" + Path("missing") + "'$'\\r\\033'']0;title'$'\\a''.'"},
  };
  for (const auto& c : cases) {
    const ProcessResult r = Extract({c.input, c.output});
    EXPECT_EQ(r.status, 1);
    // One line, no control byte but its end, the name as the shell reads it.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    for (const char byte : r.err) EXPECT_TRUE(byte == '\n' || static_cast<unsigned char>(byte) >= ' ') << r.err;
    EXPECT_NE(r.err.find(c.shown), std::string::npos) << r.err;
  }
}

TEST_F(NamesAndPermissions, TheLogAsItsOwnOutputIsToldInPlainWords) {
  const std::string log = SomeLog();
  Write(Path("log"), log);
  fs::create_hard_link(Path("log"), Path("hard"));
  for (const std::string& output : {Path("log"), Path("hard")}) {
    const ProcessResult r = Extract({Path("log"), output});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, TheLogAsItsOwnOutput(output));
  }
  EXPECT_EQ(ReadAll(Path("log")), log);
}

TEST_F(NamesAndPermissions, TheLogSeenThroughAnOverlayMountIsNeverItsOwnOutput) {
  for (const char* d : {"lower", "upper", "work", "merged"}) fs::create_directory(Path(d));
  const std::string log = SomeLog();
  Write(Path("lower/old.log"), log);  // only in the lower layer
  const std::string options =
      "lowerdir=" + Path("lower") + ",upperdir=" + Path("upper") + ",workdir=" + Path("work");
  if (::mount("overlay", Path("merged").c_str(), "overlay", 0, options.c_str()) != 0)
    GTEST_SKIP() << "cannot mount an overlay here: " << std::strerror(errno);
  mounts_.push_back(Path("merged"));
  Write(Path("merged/new.log"), log);  // lands in the upper layer

  const struct {
    std::string input;
    std::string output;
  } cases[] = {
      {Path("merged/new.log"), Path("upper/new.log")},  // a container's view, and its upper layer
      {Path("upper/new.log"), Path("merged/new.log")},
      {Path("merged/old.log"), Path("lower/old.log")},
  };
  for (const auto& c : cases) {
    const ProcessResult r = Extract({c.input, c.output});
    EXPECT_EQ(r.status, 1) << c.input << " -> " << c.output;
    EXPECT_EQ(r.err, TheLogAsItsOwnOutput(c.output));
    ASSERT_EQ(ReadAll(c.input), log) << c.input << " -> " << c.output;
  }
  // A copy is another file, whatever it holds.
  Write(Path("copy"), log);
  // Made in the same tick of the file system's clock, it would match the log
  // in size, times, mode and owner, which is all a mount lets us compare.
  fs::last_write_time(Path("copy"), fs::last_write_time(Path("merged/new.log")) - std::chrono::seconds(1));
  // Forced: a copy of a log is no statements file either.
  const ProcessResult r = Extract({"--force", Path("merged/new.log"), Path("copy")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadAll(Path("copy")), testing::DefaultOutput(log));
  EXPECT_EQ(ReadAll(Path("merged/new.log")), log);
}

}  // namespace
}  // namespace corvalen
