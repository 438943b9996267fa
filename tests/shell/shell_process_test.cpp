// The Shell class and its process control, driven through a stand-in host.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fake_host.h"
#include "shell/shell_class.h"
#include "shell/shell_list.h"

namespace shell_process_test {

namespace {

// The tests own their input: a command started in the background must not
// meet the terminal of whoever runs them.
void InputFromNowhere() {
  // The work sits in a static initialiser, so repeated calls from SetUp redirect the input once.
  // If open returned 0, the input already is /dev/null and must stay open.
  static const bool done = [] {
    const int fd = open("/dev/null", O_RDONLY);
    if (fd > 0) {
      dup2(fd, 0);
      close(fd);
    }
    return true;
  }();
  (void)done;
}

// Counts a few entries that are not leaks, such as the descriptor of the listing itself. They
// appear in both counts that are compared and cancel out.
int OpenDescriptors() {
  int n = 0;
  DIR* d = opendir("/proc/self/fd");
  while (readdir(d)) ++n;
  closedir(d);
  return n;
}

// A process that still exists and is not a zombie.
bool ProcessAlive(int pid) {
  // The state letter follows the last ')', because the command name before it may contain
  // anything. A zombie gives false here, so this alone does not prove that the child was reaped.
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  if (!stat) return false;
  std::string line;
  std::getline(stat, line);
  const size_t close = line.rfind(')');
  return close != std::string::npos && line.size() > close + 2 && line[close + 2] != 'Z';
}

// Owns one shell object for the length of a test. The handlers set by Watch capture this, so a
// Shell must stay where it was made and must not be copied.
struct Shell {
  OMBRobjectStruct* object;
  std::vector<std::string> events;  // "D" DataAvailable, "C" Completed
  std::string collected;            // what DataAvailable handlers read

  explicit Shell(int mode = 0) : object(fakehost::NewShell()) { SetMode(mode); }
  // Destroying a running shell still delivers Completed. That works because the destructor body
  // runs while events and collected still exist.
  ~Shell() {
    if (object) fakehost::Destroy(object);
  }
  // Points into the object's data, so it must not be used after the object is destroyed.
  ShellData* data() const { return GetShellData(object); }
  void SetMode(int mode) { ModeSetter(object, 0, mode); }
  void Execute(const std::string& command) {
    OMBRstringStruct* s = fakehost::NewString(command);
    ExecuteCommand(object, s);
    fakehost::Unlock(s);
  }
  // The getter hands over a reference, which is unlocked after the text has been copied. ReadAll
  // below works the same way.
  std::string Result() {
    OMBRstringStruct* s = ResultGetter(object, 0);
    std::string r = fakehost::Text(s);
    fakehost::Unlock(s);
    return r;
  }
  std::string TakeAll() {
    OMBRstringStruct* s = ReadAll(object);
    std::string r = fakehost::Text(s);
    fakehost::Unlock(s);
    return r;
  }
  // Inside, the leading :: is needed to reach the function of the Shell class; without it the
  // member would be found instead.
  void WriteLine(const std::string& text) {
    OMBRstringStruct* s = fakehost::NewString(text);
    ::WriteLine(object, s);
    fakehost::Unlock(s);
  }
  // Records events; DataAvailable handlers take the output when asked to.
  void Watch(bool readInHandler) {
    // Event 0 is DataAvailable and event 1 is Completed. The event is recorded before the output
    // is taken.
    fakehost::OnEvent(object, 0, [this, readInHandler] {
      events.push_back("D");
      if (readInHandler) collected += TakeAll();
    });
    fakehost::OnEvent(object, 1, [this] { events.push_back("C"); });
  }
  // Writes the field directly, so the reference to the old string must be dropped here, while the
  // new string's reference passes to the object.
  void SetBackend(const std::string& backend) {
    fakehost::Unlock(data()->Backend);
    data()->Backend = fakehost::NewString(backend);
  }
};

// Runs the host's background tasks until the shell has finished.
bool PumpUntilFinished(Shell& s, int seconds = 20) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (s.data()->IsRunning) {
    if (std::chrono::steady_clock::now() > until) return false;
    // If the host ran no task, the shell is polled directly, so the loop still moves it forward.
    if (fakehost::RunBackgroundTasks() == 0) ShellPeriodicUpdate(s.object);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

class ShellProcess : public ::testing::Test {
 protected:
  // The host is loaded before the counts are taken, so what loading leaves open is not blamed on
  // the test.
  void SetUp() override {
    InputFromNowhere();
    fakehost::Load();
    descriptors = OpenDescriptors();
    strings = fakehost::LiveStrings();
  }
  // Runs after the test's local Shell objects are gone. By then their destructors must have closed
  // the descriptors, emptied the list of running shells and removed the tasks.
  void TearDown() override {
    EXPECT_EQ(OpenDescriptors(), descriptors) << "descriptor leaked";
    EXPECT_EQ(RunningShells().Count(), 0u);
    EXPECT_EQ(fakehost::RegisteredTasks(), 0);
  }
  int descriptors = 0;
  int strings = 0;
};

}  // namespace

TEST_F(ShellProcess, NewObjectHasItsDefaults) {
  Shell s;
  EXPECT_EQ(s.data()->TimeOut, 2000);
  EXPECT_EQ(s.data()->PID, 0);
  EXPECT_FALSE(s.data()->IsRunning);
  // -1 marks that no descriptor is open; the field returns to it after a command has finished.
  EXPECT_EQ(s.data()->outputFD, -1);
  EXPECT_EQ(fakehost::Text(s.data()->Backend), "bash");
  EXPECT_EQ(fakehost::Text(s.data()->Arguments), "-c");
  EXPECT_EQ(s.Result(), "");
}

TEST_F(ShellProcess, SynchronousOutputAndExitCodes) {
  // Both output streams arrive together in the order written. Signal 15 gives 128 + 15 = 143.
  // Strings with a zero byte state their length, because a literal alone would be cut there.
  struct Case {
    const char* command;
    std::string output;
    int code;
  } cases[] = {
      {"echo hello", "hello\n", 0},
      {"exit 3", "", 3},
      {"echo out; echo err >&2; exit 1", "out\nerr\n", 1},
      {"printf 'a\\000b\\377'", std::string("a\0b\xFF", 4), 0},
      {"printf '\\303\\251t\\303\\251 \\342\\202\\254'", "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC", 0},
      {"kill -15 $$", "", 143},
      {"echo $(( 6 * 7 ))", "42\n", 0},
  };
  Shell s;
  for (const Case& c : cases) {
    s.Execute(c.command);
    EXPECT_EQ(s.Result(), c.output) << c.command;
    EXPECT_EQ(s.data()->ErrorCode, c.code) << c.command;
    EXPECT_FALSE(s.data()->IsRunning);
    EXPECT_EQ(s.data()->PID, 0);
  }
  s.Execute("true");
  // Earlier cases left output behind, but a command that prints nothing ends with a null buffer,
  // not with an empty one or the old bytes.
  EXPECT_EQ(s.data()->outputBuffer, nullptr);
}

TEST_F(ShellProcess, SynchronousLargeOutputArrivesWhole) {
  Shell s;
  s.Execute("yes 0123456789 | head -c 3000000");
  const std::string out = s.Result();
  ASSERT_EQ(out.size(), 3000000u);
  EXPECT_EQ(out.substr(0, 11), "0123456789\n");
  // Each line has 11 bytes, and 272727 whole lines make 2999997. The remaining three bytes are the
  // start of the next line.
  EXPECT_EQ(out.substr(2999997), "012");
  EXPECT_EQ(s.data()->ErrorCode, 0);
}

TEST_F(ShellProcess, MissingBackendEndsWith255) {
  Shell s;
  s.SetBackend("/nonexistent/backend");
  s.Execute("echo never");
  EXPECT_EQ(s.data()->ErrorCode, 255);
  EXPECT_EQ(s.Result(), "");
}

TEST_F(ShellProcess, ResultStaysAndReadAllEmpties) {
  Shell s;
  s.Execute("printf abc");
  // Reading Result twice gives the same text, since only ReadAll takes the output away.
  EXPECT_EQ(s.Result(), "abc");
  EXPECT_EQ(s.Result(), "abc");
  EXPECT_EQ(s.TakeAll(), "abc");
  EXPECT_EQ(s.TakeAll(), "");
}

TEST_F(ShellProcess, ParametersJoinWithOneBlank) {
  Shell s;
  OMBRstringStruct* command = fakehost::NewString("echo");
  OMBRstringStruct* params = fakehost::NewString("a  b");
  ExecuteWithParameters(s.object, command, params);
  EXPECT_EQ(s.Result(), "a b\n");
  // Null parameters are allowed and leave the command as it is, so echo prints just its newline.
  ExecuteWithParameters(s.object, command, nullptr);
  EXPECT_EQ(s.Result(), "\n");
  fakehost::Unlock(command);
  fakehost::Unlock(params);
}

TEST_F(ShellProcess, ModeChangesOnlyToValidValuesWhileIdle) {
  Shell s;
  // Values outside 0 to 2 are ignored and the old mode stays.
  s.SetMode(3);
  EXPECT_EQ(s.data()->Mode, 0);
  s.SetMode(-1);
  EXPECT_EQ(s.data()->Mode, 0);
  s.SetMode(1);
  s.Execute("sleep 5");
  // A valid mode is ignored too while a child is running. After Kill the same call succeeds.
  s.SetMode(2);
  EXPECT_EQ(s.data()->Mode, 1);
  Kill(s.object);
  s.SetMode(2);
  EXPECT_EQ(s.data()->Mode, 2);
}

TEST_F(ShellProcess, AsynchronousLargeOutputInOrderedEvents) {
  Shell s(kShellAsynchronous);
  s.Watch(true);
  s.Execute("head -c 10000 /dev/zero | tr '\\0' 'z'");
  // Holds right after the start: the exit code is only known once a later pass notices that the
  // child has ended.
  EXPECT_EQ(s.data()->ErrorCode, 0);
  EXPECT_TRUE(s.data()->IsRunning);
  EXPECT_GT(s.data()->PID, 0);
  EXPECT_EQ(fakehost::RegisteredTasks(), 1);
  ASSERT_TRUE(PumpUntilFinished(s));
  EXPECT_EQ(s.collected, std::string(10000, 'z'));
  ASSERT_GE(s.events.size(), 2u);
  EXPECT_EQ(s.events.back(), "C");
  EXPECT_EQ(std::count(s.events.begin(), s.events.end(), "C"), 1);
  // The final piece of output is announced directly before Completed, not after it.
  EXPECT_EQ(s.events[s.events.size() - 2], "D");
  EXPECT_EQ(s.data()->ErrorCode, 0);
  EXPECT_EQ(s.data()->PID, 0);
  EXPECT_EQ(s.data()->outputFD, -1);
}

TEST_F(ShellProcess, AsynchronousExitCodeAndOutputAfterCompleted) {
  Shell s(kShellAsynchronous);
  s.Watch(false);
  s.Execute("printf 'one\\ntwo\\n'; exit 7");
  ASSERT_TRUE(PumpUntilFinished(s));
  EXPECT_EQ(s.data()->ErrorCode, 7);
  // Nothing read the output during the run, and it is still complete after Completed.
  EXPECT_EQ(s.TakeAll(), "one\ntwo\n");
  EXPECT_EQ(s.events.back(), "C");
}

TEST_F(ShellProcess, UnreadOutputIsAnnouncedOnEveryQuietPass) {
  Shell s(kShellAsynchronous);
  s.Watch(false);
  s.Execute("printf abc; sleep 30");
  // Polls directly, not through the host, so that the passes can be counted below. It waits for
  // the three bytes for at most about a second.
  for (int i = 0; i < 200 && s.data()->outputLength == 0; ++i) {
    ShellPeriodicUpdate(s.object);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(s.data()->outputLength, 3u);
  const size_t before = s.events.size();
  ShellPeriodicUpdate(s.object);
  ShellPeriodicUpdate(s.object);
  // No new output arrives in these two passes, yet each announces the unread bytes exactly once.
  EXPECT_EQ(s.events.size(), before + 2);
  Kill(s.object);
  // Killing the child does not discard output that was already collected.
  EXPECT_EQ(s.TakeAll(), "abc");
}

TEST_F(ShellProcess, CloseKillsReapsAndReportsOnce) {
  Shell s(kShellAsynchronous);
  s.Watch(false);
  // exec replaces the shell program with the sleep, so the recorded PID is the process that must
  // disappear.
  s.Execute("exec sleep 30");
  const int pid = s.data()->PID;
  ASSERT_GT(pid, 0);
  Kill(s.object);
  EXPECT_EQ(s.events, std::vector<std::string>{"C"});
  EXPECT_EQ(s.data()->ErrorCode, 137);
  EXPECT_FALSE(s.data()->IsRunning);
  EXPECT_FALSE(ProcessAlive(pid));
  // ProcessAlive is false for a zombie too. Only the missing stat file shows that the child was
  // reaped.
  EXPECT_FALSE(std::ifstream("/proc/" + std::to_string(pid) + "/stat").good()) << "zombie left";
  Kill(s.object);
  EXPECT_EQ(s.events.size(), 1u);
}

TEST_F(ShellProcess, ExecuteWhileRunningEndsThePreviousChildFirst) {
  Shell s(kShellAsynchronous);
  s.Watch(true);
  s.Execute("sleep 30");
  const int first = s.data()->PID;
  s.Execute("echo second");
  // The old command's Completed arrives during the second Execute. The new command has not been
  // polled yet, so no event of its own is in the list.
  EXPECT_EQ(s.events, std::vector<std::string>{"C"});
  EXPECT_FALSE(ProcessAlive(first));
  ASSERT_TRUE(PumpUntilFinished(s));
  EXPECT_EQ(s.collected, "second\n");
}

TEST_F(ShellProcess, DestroyingARunningShellKillsAndReportsIt) {
  auto* s = new Shell(kShellInteractive);
  int completed = 0;
  // The counter is a local of the test because events recorded in the Shell would be gone once it
  // is deleted.
  fakehost::OnEvent(s->object, 1, [&completed] { ++completed; });
  s->Execute("sleep 30");
  // Copied now, as the object's data cannot be read after the delete.
  const int pid = s->data()->PID;
  delete s;
  EXPECT_EQ(completed, 1);
  EXPECT_FALSE(ProcessAlive(pid));
}

TEST_F(ShellProcess, InteractiveInputReachesTheCommandWithoutEcho) {
  Shell s(kShellInteractive);
  s.Watch(true);
  s.Execute("read a; read b; printf '%s|%s\\n' \"$a\" \"$b\"; exit 4");
  ASSERT_EQ(s.data()->ErrorCode, 0);
  s.WriteLine("first line");
  s.WriteLine("\xC3\xA9t\xC3\xA9");
  ASSERT_TRUE(PumpUntilFinished(s));
  // The typed lines appear only in the command's own answer, so an echo by the terminal would make
  // the text longer.
  EXPECT_EQ(s.collected, "first line|\xC3\xA9t\xC3\xA9\n");
  EXPECT_EQ(s.data()->ErrorCode, 4);
  EXPECT_EQ(s.events.back(), "C");
}

TEST_F(ShellProcess, InteractiveBinaryOutputIsNotTranslated) {
  Shell s(kShellInteractive);
  s.Watch(true);
  // A terminal's usual output processing would put a carriage return before the newline. The six
  // bytes must come back exactly as printed.
  s.Execute("printf 'a\\nb\\r\\000\\377'");
  ASSERT_TRUE(PumpUntilFinished(s));
  EXPECT_EQ(s.collected, std::string("a\nb\r\0\xFF", 6));
}

TEST_F(ShellProcess, WritesWithoutAnInteractiveChildSendNothing) {
  Shell s;
  s.WriteLine("ignored");  // idle
  s.SetMode(kShellAsynchronous);
  s.Watch(true);
  // The short sleep keeps the child running while the line is written.
  s.Execute("sleep 0.2; echo done");
  s.WriteLine("ignored");  // the pipe's read end takes no input
  ASSERT_TRUE(PumpUntilFinished(s));
  EXPECT_EQ(s.collected, "done\n");
}

TEST_F(ShellProcess, PollInsideItsOwnHandlerReturnsAtOnce) {
  Shell s(kShellAsynchronous);
  int depth = 0, maxDepth = 0;
  fakehost::OnEvent(s.object, 0, [&] {
    ++depth;
    maxDepth = std::max(maxDepth, depth);
    // The output is still unread here, so a nested pass that did any work would announce it again
    // and raise the depth to 2.
    ShellPeriodicUpdate(s.object);
    --depth;
  });
  s.Execute("printf x; sleep 30");
  for (int i = 0; i < 400 && maxDepth == 0; ++i) {
    ShellPeriodicUpdate(s.object);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Exactly 1 means that the handler did run and was not entered again from within itself.
  EXPECT_EQ(maxDepth, 1);
  Kill(s.object);
}

TEST_F(ShellProcess, TwoShellsArePolledIndependently) {
  Shell a(kShellAsynchronous), b(kShellAsynchronous);
  a.Watch(true);
  b.Watch(true);
  a.Execute("echo fast");
  b.Execute("sleep 30");
  ASSERT_TRUE(PumpUntilFinished(a));
  EXPECT_EQ(a.collected, "fast\n");
  // The end of one shell must take only that shell off the running list.
  EXPECT_TRUE(RunningShells().Contains(b.object));
  EXPECT_TRUE(b.data()->IsRunning);
  Kill(b.object);
}

TEST_F(ShellProcess, PollOnAnIdleShellDoesNothing) {
  Shell s(kShellAsynchronous);
  s.Watch(true);
  ShellPeriodicUpdate(s.object);
  EXPECT_TRUE(s.events.empty());
}

TEST(ShellListGrowth, GrowsBySixteenOrDoublesAndShrinksWhenSparse) {
  ShellList list;
  std::vector<char> objects(40);
  // Only the addresses of these elements matter, as distinct values for the list to hold.
  auto at = [&](size_t i) { return reinterpret_cast<OMBRobjectStruct*>(&objects[i]); };
  for (size_t i = 0; i < 17; ++i) list.Append(at(i));
  // The 17th entry exceeds the first 16 places and gives 32. The 33rd gives 64, where adding 16
  // would have given 48, so the larger step is the one taken.
  EXPECT_EQ(list.Capacity(), 32u);
  for (size_t i = 17; i < 33; ++i) list.Append(at(i));
  EXPECT_EQ(list.Capacity(), 64u);
  for (size_t i = 0; i < 28; ++i) list.Remove(at(i));
  EXPECT_EQ(list.Count(), 5u);
  // Of 33 entries 28 are removed, and the 5 that are left need no more than the smallest block of
  // 16.
  EXPECT_EQ(list.Capacity(), 16u);
  // The last entry appended must survive the removals before it and the move to the smaller block.
  EXPECT_TRUE(list.Contains(at(32)));
  EXPECT_FALSE(list.Contains(at(3)));
  list.Remove(at(3));  // not there: nothing changes
  EXPECT_EQ(list.Count(), 5u);
}

}  // namespace shell_process_test
