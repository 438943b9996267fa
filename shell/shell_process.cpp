// Starting, polling and finishing the child process of a Shell object.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "shell/sdk/host_glue.h"
#include "shell/sdk/sdk_string.h"
#include "shell/shell_class.h"
#include "shell/shell_list.h"
#include "shell/shell_output.h"

namespace {

constexpr size_t kSyncReadChunk = 512;
constexpr size_t kAsyncReadChunk = 4096;
// Collected bytes past which a polling pass stops reading and reports.
constexpr uint32_t kDataAvailableThreshold = 4096;
constexpr int kDataAvailable = 0;
constexpr int kCompleted = 1;
const char kNoShell[] = "No shell available";  // stored with its zero byte
const char kOutputTooLarge[] = "Output too large to collect";

// Shells whose polling pass is under way, so a nested pass (an event handler
// calling Poll) returns at once.
ShellList& ShellsInUpdate() {
  static ShellList list;
  return list;
}

// Everything the child needs, prepared before forking: after the fork the
// child only closes, duplicates descriptors and execs.
struct ChildCommand {
  std::string backend = "bash";
  std::string argument = "-c";
  std::string command;
  long openMax = 1024;
};

// The UTF-8 text of a host string, or the fallback for the empty string.
// False when the text holds a zero byte: the child would see only what comes
// before it.
bool HostTextUTF8(OMBRstringStruct* s, const char* fallback, std::string* text) {
  *text = fallback;
  if (!s || OMBRstringStruct::Length(s) == 0) return true;
  OMBRstringStruct* converted = OMBRConvertString(s, shellsdk::kEncodingUTF8);
  if (!converted) return true;
  const char* cstring = OMBRCString(converted);
  const size_t length = OMBRstringStruct::Length(converted);
  *text = cstring ? std::string(cstring)
                  : std::string(OMBRstringStruct::CString(converted), length);
  OMBRUnlockString(converted);
  return text->size() == length && text->find('\0') == std::string::npos;
}

void CloseDescriptorsFrom(int first, long openMax) {
#ifdef SYS_close_range
  if (syscall(SYS_close_range, static_cast<unsigned>(first), ~0u, 0u) == 0) return;
#endif
  for (long fd = first; fd < openMax; ++fd) close(static_cast<int>(fd));
}

// Runs in the child once its standard descriptors are in place.
[[noreturn]] void RunChild(const ChildCommand& c) {
  CloseDescriptorsFrom(3, c.openMax);
  // A descriptor that was already 1 or 2 keeps its close-on-exec flag
  // through dup2; the child's output must survive the exec.
  fcntl(1, F_SETFD, 0);
  fcntl(2, F_SETFD, 0);
  execlp(c.backend.c_str(), c.backend.c_str(), c.argument.c_str(), c.command.c_str(),
         static_cast<char*>(nullptr));
  _exit(255);
}

// Child side of a pipe start: output and errors go to the pipe.
[[noreturn]] void RunPipeChild(const ChildCommand& c, const int fds[2]) {
  // The child stays in the host's process group, so signals the host's group
  // gets (a terminal's interrupt, kill(0, ...)) reach the command as well.
  close(fds[0]);
  dup2(fds[1], 1);
  dup2(1, 2);
  if (fds[1] != 1 && fds[1] != 2) close(fds[1]);
  RunChild(c);
}

// A failure reported in Result instead of the command's output.
void SetResultText(ShellData* data, const char* text, size_t length) {
  data->outputBuffer = static_cast<unsigned char*>(std::malloc(length));
  if (!data->outputBuffer) return;
  std::memcpy(data->outputBuffer, text, length);
  data->outputLength = static_cast<uint32_t>(length);
}

void SetNoShell(ShellData* data) { SetResultText(data, kNoShell, sizeof kNoShell); }

// An exit status as the host program sees it: the exit code, or 128 plus
// the number of the signal that ended the child.
int ExitResult(int status) {
  if (WIFSIGNALED(status)) return WTERMSIG(status) + 128;
  return WEXITSTATUS(status);
}

// Waits for the child; answers its exit result, or the error number when
// the wait fails. A wait that a signal of the host (a timer, a child of its
// own) interrupts is taken up again: the command has not ended, and
// reporting EINTR would give its caller an error for a command that ran.
int WaitForChild(pid_t pid) {
  int status = 0;
  for (;;) {
    if (waitpid(pid, &status, 0) >= 0) return ExitResult(status);
    if (errno != EINTR) return errno;
  }
}

// Reads as read(2) does, taking up a read that a signal interrupted. Taking
// the interruption for the end of the output would drop what the command
// writes afterwards and close the pipe under it (it then dies of SIGPIPE):
// a host that runs a timer would lose the output of every command that
// outlasts a tick.
ssize_t ReadRetrying(int fd, void* buffer, size_t n) {
  for (;;) {
    const ssize_t got = read(fd, buffer, n);
    if (got >= 0 || errno != EINTR) return got;
  }
}

int ExecuteSynchronous(ShellData* data, const ChildCommand& c) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    SetNoShell(data);
    return -1;
  }
  const pid_t pid = fork();
  if (pid == 0) RunPipeChild(c, fds);
  close(fds[1]);
  if (pid < 0) {
    close(fds[0]);
    return -1;
  }
  OutputCollector output;
  unsigned char chunk[kSyncReadChunk];
  for (;;) {
    const ssize_t got = ReadRetrying(fds[0], chunk, sizeof chunk);
    if (got <= 0 || !output.Append(chunk, static_cast<size_t>(got))) break;
  }
  // A command still writing ends on the closed pipe, so the wait returns.
  close(fds[0]);
  const int result = WaitForChild(pid);
  if (output.failed()) {
    // Part of the output would be a wrong answer: the run is reported as
    // failed, as a start without a shell is.
    SetResultText(data, kOutputTooLarge, sizeof kOutputTooLarge - 1);
    return -1;
  }
  data->outputBuffer = output.Release(&data->outputLength);
  return result;
}

void PollTask(void* object) { ShellPeriodicUpdate(static_cast<OMBRobjectStruct*>(object)); }

void EnsureBackgroundTask(OMBRobjectStruct* object, ShellData* data) {
  if (data->backgroundTask == 0)
    data->backgroundTask = static_cast<int32_t>(OMBRRegisterBackgroundTask(PollTask, 1, object));
}

int ExecuteAsynchronous(OMBRobjectStruct* object, ShellData* data, const ChildCommand& c) {
  EnsureBackgroundTask(object, data);
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    SetNoShell(data);
    return -1;
  }
  const pid_t pid = fork();
  if (pid == 0) RunPipeChild(c, fds);
  close(fds[1]);
  if (pid < 0) {
    close(fds[0]);
    return -1;
  }
  data->PID = pid;
  data->outputFD = fds[0];
  RunningShells().Append(object);
  return 0;
}

// A raw terminal: no line editing, no echo, no signal characters and no
// output processing, so the program sees exactly what is written.
struct termios RawTerminal() {
  struct termios raw;
  std::memset(&raw, 0, sizeof raw);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return raw;
}

int ExecuteInteractive(OMBRobjectStruct* object, ShellData* data, const ChildCommand& c) {
  EnsureBackgroundTask(object, data);
  int master = -1;
  // The terminal is made raw before forkpty returns, not only by the child:
  // input written right after the start would otherwise meet a terminal
  // that still echoes it.
  struct termios raw = RawTerminal();
  const pid_t pid = forkpty(&master, nullptr, &raw, nullptr);
  if (pid < 0) return -1;
  if (pid == 0) {
    tcsetattr(0, TCSANOW, &raw);
    RunChild(c);
  }
  fcntl(master, F_SETFD, FD_CLOEXEC);
  data->PID = pid;
  data->outputFD = master;
  RunningShells().Append(object);
  return 0;
}

// Waits up to the given time for the descriptor to be readable; an ended or
// failed descriptor counts as readable, since reading it tells the end.
bool Readable(int fd, long nanoseconds) {
  struct pollfd p = {fd, POLLIN, 0};
  struct timespec wait = {0, nanoseconds};
  for (;;) {
    const int ready = ppoll(&p, 1, &wait, nullptr);
    if (ready >= 0) return ready > 0;
    if (errno != EINTR) return false;
  }
}

// Reads one chunk of the child's output onto the collected output. Room is
// made before reading: when memory runs out or the output reaches what one
// host string can hold, the data stays with the child for a later read
// (after the host has taken what is collected) instead of being read and
// lost. Answers what the read answered, or kNoRoom without reading.
constexpr ssize_t kNoRoom = -2;
ssize_t CollectChunk(ShellData* data, int fd) {
  const size_t length = data->outputLength;
  void* grown = length <= static_cast<size_t>(INT32_MAX) - kAsyncReadChunk
                    ? std::realloc(data->outputBuffer, length + kAsyncReadChunk)
                    : nullptr;
  if (!grown) return kNoRoom;
  data->outputBuffer = static_cast<unsigned char*>(grown);
  const ssize_t got = ReadRetrying(fd, data->outputBuffer + length, kAsyncReadChunk);
  if (got > 0) data->outputLength += static_cast<uint32_t>(got);
  return got;
}

void PollOutput(OMBRobjectStruct* object) {
  ShellData* data = GetShellData(object);
  if (!Readable(data->outputFD, 0)) {
    if (data->outputLength != 0) RaiseShellEvent(object, kDataAvailable);
    return;
  }
  const int fd = data->outputFD;
  const int32_t pid = data->PID;
  for (;;) {
    const ssize_t got = CollectChunk(data, fd);
    if (got == kNoRoom) {
      if (data->outputLength != 0) RaiseShellEvent(object, kDataAvailable);
      return;
    }
    if (got <= 0) {
      if (data->outputLength != 0) RaiseShellEvent(object, kDataAvailable);
      // The handler may have closed the shell or started another command;
      // only the child whose output ended is finished here.
      if (data->outputFD == fd && data->PID == pid) FinishShell(object, false);
      return;
    }
    if (data->outputLength > kDataAvailableThreshold) {
      RaiseShellEvent(object, kDataAvailable);
      return;
    }
    if (!Readable(fd, 200 * 1000)) return;
  }
}

void WriteAll(int fd, const char* bytes, size_t n) {
  while (n > 0) {
    const ssize_t written = ::write(fd, bytes, n);
    if (written < 0) {
      if (errno == EINTR) continue;
      return;
    }
    bytes += written;
    n -= static_cast<size_t>(written);
  }
}

// Writes to an interactive child. Its answers come back on the same
// terminal, and a child that answers as it reads (cat, a shell) stops
// reading once nobody takes them: so while the terminal takes no more
// input, what the child has written is collected, for the next polling pass
// to announce. Ends when all is written, or when the terminal fails or the
// child's output has ended (the next polling pass finishes the child).
void WriteToTerminal(ShellData* data, int fd, const char* bytes, size_t n) {
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) return;
  bool room = true;  // for collecting output
  while (n > 0) {
    struct pollfd p = {fd, static_cast<short>(POLLOUT | (room ? POLLIN : 0)), 0};
    if (poll(&p, 1, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (p.revents & POLLOUT) {
      const ssize_t written = ::write(fd, bytes, n);
      if (written > 0) {
        bytes += written;
        n -= static_cast<size_t>(written);
        continue;
      }
      if (written == 0 || (errno != EAGAIN && errno != EINTR)) break;
    }
    if (room && (p.revents & POLLIN)) {
      const ssize_t got = CollectChunk(data, fd);
      if (got == kNoRoom) room = false;
      else if (got == 0 || (got < 0 && errno != EAGAIN)) break;
      continue;
    }
    if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) break;
  }
  fcntl(fd, F_SETFL, flags);
}

}  // namespace

int ExecuteUnix(OMBRobjectStruct* object, OMBRstringStruct* command) {
  ShellData* data = GetShellData(object);
  ChildCommand c;
  const bool whole = HostTextUTF8(command, "", &c.command) &&
                     HostTextUTF8(data->Backend, "bash", &c.backend) &&
                     HostTextUTF8(data->Arguments, "-c", &c.argument);
  const long openMax = sysconf(_SC_OPEN_MAX);
  if (openMax > 0) c.openMax = openMax;

  std::free(data->outputBuffer);
  data->outputBuffer = nullptr;
  data->outputLength = 0;
  // Running what comes before a zero byte would run less than was asked
  // for (a path cut short, a command without its arguments): nothing starts.
  if (!whole) return -1;
  data->IsRunning = 1;
  switch (data->Mode) {
    case kShellSynchronous: {
      const int result = ExecuteSynchronous(data, c);
      data->IsRunning = 0;
      return result;
    }
    case kShellAsynchronous:
      return ExecuteAsynchronous(object, data, c);
    case kShellInteractive:
      return ExecuteInteractive(object, data, c);
    default:
      return -1;
  }
}

void ShellPeriodicUpdate(OMBRobjectStruct* object) {
  if (!RunningShells().Contains(object)) return;
  ShellList& inUpdate = ShellsInUpdate();
  if (inUpdate.Contains(object)) return;
  // Event handlers run host code inside the pass; a handler that lets go of
  // the program's last reference must not free the object under our feet.
  OMBRLockObject(object);
  inUpdate.Append(object);
  PollOutput(object);
  inUpdate.Remove(object);
  OMBRUnlockObject(object);
}

void WriteToChild(ShellData* data, const char* bytes, size_t n) {
  const int fd = data->outputFD;
  if (fd == -1 || n == 0) return;
  if (data->Mode == kShellInteractive)
    WriteToTerminal(data, fd, bytes, n);
  else
    WriteAll(fd, bytes, n);  // the pipe's read end: fails at once
}

void FinishShell(OMBRobjectStruct* object, bool kill) {
  ShellData* data = GetShellData(object);
  if (data->backgroundTask != 0) {
    OMBRUnregisterBackgroundTask(data->backgroundTask);
    data->backgroundTask = 0;
  }
  RunningShells().Remove(object);
  if (data->outputFD == -1) {
    data->PID = 0;
    data->IsRunning = 0;
    return;
  }
  const pid_t pid = data->PID;
  // Never signal or wait without a real child id: 0 and -1 would reach the
  // host's own process group or every process.
  const bool haveChild = pid > 1;
  if (kill && haveChild) {
    // Only the child itself is killed: what it started in the background is
    // its own business. The kill comes before the descriptor closes, so a
    // terminal child is ended by it and not by the hang-up that closing its
    // terminal sends.
    ::kill(pid, SIGKILL);
  }
  close(data->outputFD);
  data->outputFD = -1;
  if (haveChild) data->ErrorCode = WaitForChild(pid);
  data->IsRunning = 0;
  data->PID = 0;
  RaiseShellEvent(object, kCompleted);
}
