// A host program drives the shell plug-in file through the simulated host:
// it loads the plug-in, creates Shell objects, sets their properties, runs
// commands in each mode, handles the events and lets the host run its
// background tasks.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "simhost/runtime.h"
#include "test_build.h"

namespace shell_host_test {

namespace {

using simhost::Object;
using simhost::Runtime;
using simhost::String;
constexpr std::uint32_t kUTF8 = 0x08000100;

// The tests own their input: a command started in the background must not
// meet the terminal of whoever runs them.
void InputFromNowhere() {
  // A static initialiser runs once per process, although SetUp calls this for each test.
  // Descriptor 0 is left alone if open returned it, since it then already is /dev/null and closing
  // it would undo the work.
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

// The master side of the one pseudo-terminal open in this process, or -1.
int TerminalMaster() {
  // Looks at the link behind each open descriptor. The entries "." and ".." are not links, so
  // readlink fails on them and they are skipped.
  DIR* d = opendir("/proc/self/fd");
  int found = -1;
  while (dirent* e = readdir(d)) {
    // readlink writes no closing zero. The zeroed array, together with the size less one, supplies
    // it.
    char target[64] = {};
    const std::string link = std::string("/proc/self/fd/") + e->d_name;
    if (readlink(link.c_str(), target, sizeof target - 1) > 0 && std::string(target) == "/dev/ptmx")
      found = std::atoi(e->d_name);
  }
  closedir(d);
  return found;
}

// The count includes ".", ".." and the descriptor opendir itself holds. That surplus is the same
// on each call, so only the difference between two counts means anything.
int OpenDescriptors() {
  int n = 0;
  DIR* d = opendir("/proc/self/fd");
  while (readdir(d)) ++n;
  closedir(d);
  return n;
}

// State of a process from /proc: 0 when there is none, else its state letter.
char ProcessState(int pid, int* group = nullptr) {
  // A zombie still has its stat file and gives 'Z', so an answer of 0 proves that the process was
  // reaped too. The group is written only when the line could be read.
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return 0;
  // The command name stands in parentheses and may itself contain blanks or parentheses, so the
  // fields are counted from the last ')'. In "12 (a) b) S 1 12" the state S starts two characters
  // after it.
  const size_t close = line.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream rest(line.substr(close + 2));
  char state = 0;
  int parent = 0, pgrp = 0;
  rest >> state >> parent >> pgrp;
  if (group) *group = pgrp;
  return state;
}

// What the event handlers of the host program saw, per object.
struct Seen {
  std::vector<char> events;  // 'D' DataAvailable, 'C' Completed
  std::string output;        // taken with ReadAll in DataAvailable
  // When false, the handler only records the event and the output stays in the shell, which is how
  // the tests make it announce the same output again.
  bool readInHandler = true;
};
// The object's address serves only as a key, so an entry can still be read after its object was
// released. SetUp empties the map, since a later object may get the same address.
std::map<Object*, Seen> gSeen;

// ReadAll hands over a reference, so the bytes are copied out before the string is unlocked. The
// runtime comes from Current because an event handler is given nothing but the object.
std::string TakeAll(Object* shell) {
  Runtime* rt = Runtime::Current();
  String* s = rt->Call<String*>(shell, "ReadAll() as String");
  std::string text = Runtime::Bytes(s);
  rt->Unlock(s);
  return text;
}

// Output is appended event by event, so the pieces end up in the order in which the shell
// delivered them.
void OnDataAvailable(Object* shell) {
  Seen& seen = gSeen[shell];
  seen.events.push_back('D');
  if (seen.readInHandler) seen.output += TakeAll(shell);
}

void OnCompleted(Object* shell) { gSeen[shell].events.push_back('C'); }

class ShellHost : public ::testing::Test {
 protected:
  // Input is redirected before the descriptors are counted, because the redirection may itself
  // fill descriptor 0. The plug-in is loaded after the count, so a descriptor left open by loading
  // would show up as a leak as well.
  void SetUp() override {
    InputFromNowhere();
    gSeen.clear();
    descriptors = OpenDescriptors();
    std::string error;
    ASSERT_TRUE(rt.LoadPlugin(test_build::ShellPluginPath(), &error)) << error;
  }
  // The shells are released first: one that is still running would hold its descriptors and its
  // background task, and the checks below would then report them. This also cleans up after a test
  // that stopped at a failed ASSERT.
  void TearDown() override {
    for (Object* o : shells) rt.Unlock(o);
    for (const auto& problem : rt.UnbalancedLocks()) ADD_FAILURE() << problem;
    EXPECT_EQ(rt.BackgroundTaskCount(), 0u);
    EXPECT_EQ(OpenDescriptors(), descriptors) << "a descriptor leaked";
  }

  // The shell goes into the list that TearDown unlocks, so a test must not unlock it itself. Both
  // handlers are attached before any command can start, so no event is missed.
  Object* NewShell(int mode, bool readInHandler = true) {
    Object* shell = rt.NewInstance("Shell");
    EXPECT_NE(shell, nullptr);
    rt.SetProperty(shell, "Mode", std::int64_t(mode));
    rt.AttachEvent(shell, "DataAvailable", reinterpret_cast<void*>(OnDataAvailable));
    rt.AttachEvent(shell, "Completed", reinterpret_cast<void*>(OnCompleted));
    gSeen[shell].readInHandler = readInHandler;
    shells.push_back(shell);
    return shell;
  }
  // The caller keeps its own reference to the string during the call and drops it afterwards; a
  // forgotten Unlock would appear among the unbalanced locks in TearDown. The signature text
  // selects which Execute is meant.
  void Execute(Object* shell, const std::string& command) {
    String* s = rt.NewString(command, kUTF8);
    rt.Call<void>(shell, "Execute(command as String)", s);
    rt.Unlock(s);
  }
  void WriteLine(Object* shell, const std::string& text) {
    String* s = rt.NewString(text, kUTF8);
    rt.Call<void>(shell, "WriteLine(s as String)", s);
    rt.Unlock(s);
  }
  // Adds no line end, unlike WriteLine. The std::string carries its length, so zero bytes are
  // passed along as well.
  void Write(Object* shell, const std::string& bytes) {
    String* s = rt.NewString(bytes, kUTF8);
    rt.Call<void>(shell, "Write(s as String)", s);
    rt.Unlock(s);
  }
  // std::get throws if the property holds another type, so a wrong property type fails the test
  // rather than being converted.
  std::int64_t Int(Object* shell, const char* property) {
    return std::get<std::int64_t>(rt.GetProperty(shell, property));
  }
  bool Running(Object* shell) { return std::get<bool>(rt.GetProperty(shell, "IsRunning")); }
  // The getter hands over a reference, which is dropped once the bytes are copied.
  std::string Text(Object* shell, const char* property) {
    String* s = std::get<String*>(rt.GetProperty(shell, property));
    std::string text = Runtime::Bytes(s);
    rt.Unlock(s);
    return text;
  }
  void SetText(Object* shell, const char* property, const std::string& text) {
    String* s = rt.NewString(text, kUTF8);
    rt.SetProperty(shell, property, s);
    rt.Unlock(s);
  }
  // The host runs its background tasks until the shell has finished.
  bool RunUntilFinished(Object* shell, int seconds = 30) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    // Running is asked before the clock, so a shell that finishes in the last pass still counts as
    // finished. On a timeout the shell is left running and the caller has to act on the false.
    while (Running(shell)) {
      if (std::chrono::steady_clock::now() > until) return false;
      rt.RunBackgroundTasks();
      // Gives the child time to make progress between two passes.
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
  }
  // Runs a command in a mode and answers its whole output.
  std::string Run(Object* shell, const std::string& command) {
    // In mode 0 the Result is complete when Execute returns. In the other modes the handlers have
    // gathered most of the output while the tasks ran, and TakeAll adds what was left unread at
    // the end.
    Execute(shell, command);
    if (Int(shell, "Mode") == 0) return Text(shell, "Result");
    EXPECT_TRUE(RunUntilFinished(shell)) << command;
    return gSeen[shell].output + TakeAll(shell);
  }

  Runtime rt;
  std::vector<Object*> shells;
  int descriptors = 0;
};

}  // namespace

TEST_F(ShellHost, NewShellShowsItsProperties) {
  Object* shell = NewShell(0);
  EXPECT_EQ(Int(shell, "TimeOut"), 2000);
  EXPECT_EQ(Int(shell, "PID"), 0);
  EXPECT_FALSE(Running(shell));
  EXPECT_EQ(Text(shell, "Backend"), "bash");
  EXPECT_EQ(Text(shell, "Arguments"), "-c");
  EXPECT_EQ(Text(shell, "Result"), "");
  // Mode 3 is out of range and changes nothing, so the mode is still 0, while 2 is accepted.
  rt.SetProperty(shell, "Mode", std::int64_t(3));
  EXPECT_EQ(Int(shell, "Mode"), 0);
  rt.SetProperty(shell, "Mode", std::int64_t(2));
  EXPECT_EQ(Int(shell, "Mode"), 2);
  const simhost::ClassInfo* info = rt.FindClass("Shell");
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->flags & 4, 4);
  EXPECT_NE(rt.FindClass("ShellNotRunningException"), nullptr);
  EXPECT_NE(rt.FindClass("ShellNotAvailableException"), nullptr);
  EXPECT_EQ(rt.AnnouncedInterfaceVersion(), 9);
}

TEST_F(ShellHost, EveryModeGivesOutputAndExitCode) {
  // Error output is expected in the same stream as normal output. A child ended by a signal gives
  // 128 plus its number, so signal 9 gives 137. The text with a zero byte states its length of 5,
  // because a plain literal would end after the "a".
  struct Case {
    const char* command;
    std::string output;
    int code;
  } cases[] = {
      {"echo hello", "hello\n", 0},
      {"printf 'no newline'; exit 3", "no newline", 3},
      {"echo oops >&2; exit 42", "oops\n", 42},
      {"printf 'a\\000b\\377\\001'", std::string("a\0b\xFF\x01", 5), 0},
      {"printf '\\316\\272\\341\\275\\271\\317\\203\\316\\274\\316\\265 \\342\\202\\254\\n'",
       "\xCE\xBA\xE1\xBD\xB9\xCF\x83\xCE\xBC\xCE\xB5 \xE2\x82\xAC\n", 0},
      {"kill -9 $$", "", 137},
  };
  for (int mode = 0; mode <= 2; ++mode) {
    Object* shell = NewShell(mode);
    // One shell runs the cases one after another, so output or an exit code left over from the
    // previous command would be noticed.
    for (const Case& c : cases) {
      // A fresh record also sets readInHandler back to true, which Run relies on to gather the
      // output.
      gSeen[shell] = Seen();
      EXPECT_EQ(Run(shell, c.command), c.output) << "mode " << mode << ": " << c.command;
      EXPECT_EQ(Int(shell, "ErrorCode"), c.code) << "mode " << mode << ": " << c.command;
      EXPECT_FALSE(Running(shell));
      EXPECT_EQ(Int(shell, "PID"), 0);
      if (mode > 0) {
        ASSERT_FALSE(gSeen[shell].events.empty());
        EXPECT_EQ(gSeen[shell].events.back(), 'C') << "mode " << mode << ": " << c.command;
      }
    }
  }
}

TEST_F(ShellHost, LargeOutputArrivesWholeInEveryMode) {
  for (int mode = 0; mode <= 2; ++mode) {
    Object* shell = NewShell(mode);
    const std::string out = Run(shell, "yes 'line of text' | head -c 1000000");
    // A pipeline answers with the status of its last command. The yes that is cut off when head
    // stops reading therefore does not change the ErrorCode of 0.
    ASSERT_EQ(out.size(), 1000000u) << "mode " << mode;
    EXPECT_EQ(out.substr(0, 13), "line of text\n");
    EXPECT_EQ(out.find_first_not_of("line oftx\n"), std::string::npos);
    EXPECT_EQ(Int(shell, "ErrorCode"), 0);
  }
}

TEST_F(ShellHost, EventsComeInTheOrderOfTheOutput) {
  Object* shell = NewShell(1);
  Execute(shell, "head -c 10000 /dev/zero | tr '\\0' 'q'");
  // No background task has run yet, so the shell still counts as running with ErrorCode 0, even if
  // the child has already ended.
  EXPECT_EQ(Int(shell, "ErrorCode"), 0);
  EXPECT_TRUE(Running(shell));
  EXPECT_GT(Int(shell, "PID"), 0);
  EXPECT_EQ(rt.BackgroundTaskCount(), 1u);
  ASSERT_TRUE(RunUntilFinished(shell));
  const Seen& seen = gSeen[shell];
  EXPECT_EQ(seen.output, std::string(10000, 'q'));
  ASSERT_GE(seen.events.size(), 2u);
  EXPECT_EQ(std::count(seen.events.begin(), seen.events.end(), 'C'), 1);
  EXPECT_EQ(seen.events.back(), 'C');
  // The last output is announced directly before Completed, so a handler has seen everything by
  // the time it hears of the end.
  EXPECT_EQ(seen.events[seen.events.size() - 2], 'D');
  EXPECT_EQ(rt.BackgroundTaskCount(), 0u);
}

TEST_F(ShellHost, UnreadOutputIsAnnouncedAgainAndKeptAfterCompleted) {
  Object* shell = NewShell(1, false);
  // The sleep keeps the child alive over many passes. Nobody reads the four bytes, so they are
  // announced at least twice.
  Execute(shell, "printf 'kept'; sleep 0.3");
  ASSERT_TRUE(RunUntilFinished(shell));
  const Seen& seen = gSeen[shell];
  EXPECT_GE(std::count(seen.events.begin(), seen.events.end(), 'D'), 2);
  EXPECT_EQ(seen.events.back(), 'C');
  // Result reads without removing, so it has to come before ReadAll, which empties the buffer and
  // leaves nothing for the second call.
  EXPECT_EQ(Text(shell, "Result"), "kept");
  EXPECT_EQ(TakeAll(shell), "kept");
  EXPECT_EQ(TakeAll(shell), "");
}

TEST_F(ShellHost, InteractiveCommandsReadWhatIsWritten) {
  Object* shell = NewShell(2);
  // The command answers each line in angle brackets and leaves with code 5 at "end", so the exit
  // code also shows that the last line arrived.
  Execute(shell, "while read -r line; do [ \"$line\" = end ] && exit 5; echo \"<$line>\"; done");
  WriteLine(shell, "one");
  WriteLine(shell, "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC");
  WriteLine(shell, "end");
  ASSERT_TRUE(RunUntilFinished(shell));
  // No echo of the typed lines: only the command's answers come back.
  EXPECT_EQ(gSeen[shell].output, "<one>\n<\xC3\xA9t\xC3\xA9 \xE2\x82\xAC>\n");
  EXPECT_EQ(Int(shell, "ErrorCode"), 5);
}

TEST_F(ShellHost, InteractiveInputBytesPassUntouched) {
  Object* shell = NewShell(2);
  Execute(shell, "head -c 6 | od -An -tx1");
  // A terminal in its usual mode would turn 03 into an interrupt, take 7F as erase and change the
  // carriage return into a newline. The six bytes must arrive as they are; head stops after the
  // sixth, so no end of input is needed.
  Write(shell, std::string("\x01\x03\x7F\xFF\r\n", 6));
  ASSERT_TRUE(RunUntilFinished(shell));
  EXPECT_EQ(gSeen[shell].output, " 01 03 7f ff 0d 0a\n");
}

TEST_F(ShellHost, InteractiveWriteLargerThanTheTerminalHoldsComesBackWhole) {
  Object* shell = NewShell(2);
  // The lines are numbered, so a lost, repeated or swapped piece changes the text and not just its
  // length.
  const std::string input = [] {
    std::string text;
    for (int i = 0; text.size() < 300000; ++i) text += "line " + std::to_string(i) + "\n";
    return text;
  }();
  // The command answers every byte as it reads it, far more than the
  // terminal buffers; the write must not wait on a child that waits on us.
  Execute(shell, "head -c " + std::to_string(input.size()));
  // Both flags are shared between the test and the watchdog thread, hence atomic.
  std::atomic<bool> written{false}, rescued{false};
  std::thread watchdog([&] {
    for (int i = 0; i < 1000 && !written; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Still writing after ten seconds: the test takes the child's answers
    // from the terminal itself, so that both sides can finish.
    const int master = TerminalMaster();
    char sink[4096];
    while (!written && master >= 0) {
      // Set before anything is read, so the test still fails if the write could only finish with
      // the watchdog's help.
      rescued = true;
      // The short timeout lets the loop look at written again when the child has nothing more to
      // say.
      pollfd p = {master, POLLIN, 0};
      if (poll(&p, 1, 10) > 0 && read(master, sink, sizeof sink) <= 0) break;
    }
  });
  Write(shell, input);
  written = true;
  // The thread must be joined before any ASSERT can leave the test: it uses local variables, and
  // destroying a joinable std::thread ends the program.
  watchdog.join();
  EXPECT_FALSE(rescued) << "the write waited on the child";
  ASSERT_TRUE(RunUntilFinished(shell));
  EXPECT_EQ(Int(shell, "ErrorCode"), 0);
  EXPECT_EQ(gSeen[shell].output.size(), input.size());
  // Comparing inside EXPECT_TRUE keeps a mismatch from printing two texts of 300000 bytes.
  EXPECT_TRUE(gSeen[shell].output == input);
}

TEST_F(ShellHost, CloseKillsTheChildAndReapsIt) {
  for (int mode = 1; mode <= 2; ++mode) {
    Object* shell = NewShell(mode);
    // With exec the shell program becomes the sleep itself, so the PID belongs to the process that
    // has to die and no grandchild stays behind.
    Execute(shell, "exec sleep 60");
    const int pid = int(Int(shell, "PID"));
    ASSERT_GT(pid, 1);
    rt.Call<void>(shell, "Close");
    // The sleep prints nothing, so Completed is the only event. It has already arrived when Close
    // returns, without any background task being run.
    EXPECT_EQ(gSeen[shell].events, std::vector<char>{'C'});
    EXPECT_EQ(Int(shell, "ErrorCode"), 137);
    EXPECT_FALSE(Running(shell));
    EXPECT_EQ(Int(shell, "PID"), 0);
    EXPECT_EQ(ProcessState(pid), 0) << "the child is gone, not a zombie";
    // Closing an ended shell is allowed and does not report Completed again.
    rt.Call<void>(shell, "Close");
    EXPECT_EQ(gSeen[shell].events.size(), 1u);
  }
}

// A piped child is no group leader of its own: signals sent to the host's
// process group reach it too, whether or not the host has a terminal.
TEST_F(ShellHost, PipedChildStaysInTheHostsProcessGroup) {
  Object* shell = NewShell(1);
  Execute(shell, "exec sleep 60");
  const int pid = int(Int(shell, "PID"));
  ASSERT_GT(pid, 1);
  int group = 0;
  // The group stays 0 until the stat file has been read. The wait is at most 200 times 5 ms, one
  // second, and ends early if the process is gone.
  for (int i = 0; i < 200 && ProcessState(pid, &group) && group == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(group, int(getpgrp()));
  rt.Call<void>(shell, "Close");
  EXPECT_EQ(Int(shell, "ErrorCode"), 137);
}

TEST_F(ShellHost, ReleasingARunningShellEndsItsChild) {
  // Made without NewShell, because the test drops the reference itself and TearDown would
  // otherwise unlock the object a second time.
  Object* shell = rt.NewInstance("Shell");
  rt.SetProperty(shell, "Mode", std::int64_t(2));
  rt.AttachEvent(shell, "Completed", reinterpret_cast<void*>(OnCompleted));
  Execute(shell, "sleep 60");
  const int pid = int(Int(shell, "PID"));
  rt.Unlock(shell);
  // The shell is already released here; its address is only used to find the record.
  EXPECT_EQ(gSeen[shell].events, std::vector<char>{'C'});
  EXPECT_EQ(ProcessState(pid), 0);
}

TEST_F(ShellHost, ExecuteWhileRunningEndsTheOldCommandFirst) {
  Object* shell = NewShell(1);
  Execute(shell, "sleep 60");
  const int first = int(Int(shell, "PID"));
  Execute(shell, "echo next");
  // Completed belongs to the first command and is delivered before the second Execute returns. The
  // new command's output cannot be announced until the host runs its tasks.
  EXPECT_EQ(gSeen[shell].events, std::vector<char>{'C'});
  EXPECT_EQ(ProcessState(first), 0);
  ASSERT_TRUE(RunUntilFinished(shell));
  EXPECT_EQ(gSeen[shell].output, "next\n");
}

TEST_F(ShellHost, ParametersAreJoinedWithOneBlank) {
  Object* shell = NewShell(0);
  String* command = rt.NewString("echo", kUTF8);
  String* parameters = rt.NewString("-n one  two", kUTF8);
  rt.Call<void>(shell, "Execute(command as String, parameters as String)", command, parameters);
  // The joined line is "echo -n one  two". The shell program splits it into words, so the two
  // blanks shrink to one and -n works as an option.
  EXPECT_EQ(Text(shell, "Result"), "one two");
  rt.Unlock(command);
  rt.Unlock(parameters);
}

TEST_F(ShellHost, BackendAndArgumentReachTheProgramAsSingleArguments) {
  Object* shell = NewShell(0);
  // printf receives the format and the whole command line as one argument. The first pair of
  // brackets holds the line unchanged, and the second stays empty because there is no further
  // argument.
  SetText(shell, "Backend", "printf");
  SetText(shell, "Arguments", "[%s][%s]");
  // The command line is one argument of the backend; nothing re-parses it.
  EXPECT_EQ(Run(shell, "a b; echo $HOME `id`"), "[a b; echo $HOME `id`][]");
  EXPECT_GT(rt.LookupCount("StringGetCString"), 0);
  EXPECT_EQ(Int(shell, "ErrorCode"), 0);
  SetText(shell, "Backend", "no-such-program-anywhere");
  EXPECT_EQ(Run(shell, "echo x"), "");
  // A program that cannot be found ends with 255, with no output and without leaving the shell
  // running.
  EXPECT_EQ(Int(shell, "ErrorCode"), 255);
}

TEST_F(ShellHost, AZeroByteInWhatIsRunRefusesTheStart) {
  // The child's command line ends at a zero byte: running what comes before
  // it would run less than was asked for (here a file would be made).
  const std::string marker = std::string(test_build::OutputRoot()) + "/shell-zero-byte-ran";
  // Built by count, since a literal "\0" would give an empty string.
  const std::string zero(1, '\0');
  // Each case puts the zero byte into a different one of the four strings. The text before it
  // would be enough to create the marker file, so the file's absence proves that no shortened
  // command ran.
  struct Case {
    const char* what;
    std::string command, parameters, backend, arguments;
  } cases[] = {
      {"command", "touch '" + marker + "'" + zero + "/sub", "", "bash", "-c"},
      {"parameters", "touch", "'" + marker + "'" + zero + "/sub", "bash", "-c"},
      {"backend", "touch '" + marker + "'", "", "bash" + zero + "x", "-c"},
      {"arguments", "touch '" + marker + "'", "", "bash", "-c" + zero + "x"},
  };
  for (int mode = 0; mode <= 1; ++mode) {
    for (const Case& c : cases) {
      // A file left by an earlier case would look like a command that ran.
      std::remove(marker.c_str());
      Object* shell = NewShell(mode);
      SetText(shell, "Backend", c.backend);
      SetText(shell, "Arguments", c.arguments);
      String* command = rt.NewString(c.command, kUTF8);
      String* parameters = rt.NewString(c.parameters, kUTF8);
      rt.Call<void>(shell, "Execute(command as String, parameters as String)", command, parameters);
      rt.Unlock(command);
      rt.Unlock(parameters);
      // -1 means that nothing was started, unlike the 255 for a backend that could not be found.
      EXPECT_EQ(Int(shell, "ErrorCode"), -1) << c.what << " mode " << mode;
      EXPECT_FALSE(Running(shell)) << c.what << " mode " << mode;
      EXPECT_EQ(Int(shell, "PID"), 0) << c.what << " mode " << mode;
      EXPECT_EQ(rt.BackgroundTaskCount(), 0u) << c.what << " mode " << mode;
      rt.Call<void>(shell, "Close");
      EXPECT_NE(access(marker.c_str(), F_OK), 0) << c.what << " ran, mode " << mode;
    }
  }
  std::remove(marker.c_str());
}

TEST_F(ShellHost, TwoShellsRunSideBySide) {
  Object* slow = NewShell(1);
  Object* fast = NewShell(2);
  Execute(slow, "echo slow; sleep 60");
  Execute(fast, "echo fast");
  // The passes run the host's tasks for both shells, so the slow one is polled too while the fast
  // one finishes.
  ASSERT_TRUE(RunUntilFinished(fast));
  EXPECT_EQ(gSeen[fast].output, "fast\n");
  EXPECT_TRUE(Running(slow));
  // Waits up to about ten seconds for the first output, as it may not have arrived when the fast
  // shell ended.
  for (int i = 0; i < 10000 && gSeen[slow].output.empty(); ++i) {
    rt.RunBackgroundTasks();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(gSeen[slow].output, "slow\n");
  // The sleep is still going, so output may have been announced but Completed must not have been.
  EXPECT_TRUE(gSeen[slow].events.empty() || gSeen[slow].events.back() != 'C');
  rt.Call<void>(slow, "Close");
  EXPECT_EQ(gSeen[slow].events.back(), 'C');
}

}  // namespace shell_host_test
