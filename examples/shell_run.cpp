// A host program that runs one command through the Shell class of the shell
// plug-in, loaded by the simulated host, and prints what the command writes
// as the DataAvailable events bring it, then its exit code.
//
//   shell_run [-m 0|1|2] command line...
//
// Mode 0 waits for the command, 1 runs it in the background and polls it,
// 2 runs it on a pseudo-terminal and types this program's input into it.
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "simhost/runtime.h"

namespace {

constexpr std::uint32_t kUTF8 = 0x08000100;

void Print(simhost::Object* shell) {
  simhost::Runtime* rt = simhost::Runtime::Current();
  simhost::String* s = rt->Call<simhost::String*>(shell, "ReadAll() as String");
  const std::string text = simhost::Runtime::Bytes(s);
  rt->Unlock(s);
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

void OnDataAvailable(simhost::Object* shell) { Print(shell); }

}  // namespace

int main(int argc, char** argv) {
  int mode = 0;
  int first = 1;
  if (argc > 2 && std::strcmp(argv[1], "-m") == 0) {
    mode = std::atoi(argv[2]);
    first = 3;
  }
  if (first >= argc) {
    std::fprintf(stderr, "usage: %s [-m 0|1|2] command line...\n", argv[0]);
    return 2;
  }
  std::string command;
  for (int i = first; i < argc; ++i) command += (i > first ? " " : "") + std::string(argv[i]);

  simhost::Runtime rt;
  std::string error;
  if (!rt.LoadPlugin(SHELL_PLUGIN_PATH, &error)) {
    std::fprintf(stderr, "cannot load the shell plug-in: %s\n", error.c_str());
    return 1;
  }
  simhost::Object* shell = rt.NewInstance("Shell");
  rt.SetProperty(shell, "Mode", std::int64_t(mode));
  rt.AttachEvent(shell, "DataAvailable", reinterpret_cast<void*>(OnDataAvailable));
  simhost::String* line = rt.NewString(command, kUTF8);
  rt.Call<void>(shell, "Execute(command as String)", line);
  rt.Unlock(line);

  bool inputOpen = mode == 2;
  while (std::get<bool>(rt.GetProperty(shell, "IsRunning"))) {
    if (inputOpen) {
      // Type what arrives on our input into the command's terminal.
      struct pollfd p = {0, POLLIN, 0};
      if (poll(&p, 1, 0) > 0) {
        char buffer[4096];
        const ssize_t n = read(0, buffer, sizeof buffer);
        if (n <= 0) {
          inputOpen = false;
        } else {
          simhost::String* s = rt.NewString(std::string(buffer, std::size_t(n)), kUTF8);
          rt.Call<void>(shell, "Write(s as String)", s);
          rt.Unlock(s);
        }
      }
    }
    rt.RunBackgroundTasks();
    usleep(1000);
  }
  Print(shell);
  const auto code = std::get<std::int64_t>(rt.GetProperty(shell, "ErrorCode"));
  rt.Unlock(shell);
  std::fprintf(stderr, "exit code %lld\n", static_cast<long long>(code));
  return static_cast<int>(code & 0xFF);
}
