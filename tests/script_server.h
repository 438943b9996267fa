#pragma once
// A checking script kept running for the whole test program: starting
// Python and importing pikepdf costs more than checking a file, and the
// corpus tests check hundreds. Requests go one per line, fields separated
// by tabs, to the script's --serve mode (serve_requests.py); each answer
// ends with a marker line. A script that stops (or cannot start) answers
// with one line saying so, and the next request starts it again.

#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace test_tools {

class CScriptServer {
 public:
  // The server of one script (a path), started at its first request.
  static CScriptServer& For(const std::string& script) {
    static std::map<std::string, std::unique_ptr<CScriptServer>> servers;
    std::unique_ptr<CScriptServer>& server = servers[script];
    if (!server) server.reset(new CScriptServer(script));
    return *server;
  }

  // The script's output lines for one request.
  std::vector<std::string> Request(const std::vector<std::string>& fields) {
    std::string request;
    for (const std::string& field : fields) {
      if (field.find_first_of("\t\n") != std::string::npos) return {"request field not sendable: " + field};
      request += (request.empty() ? "" : "\t") + field;
    }
    request += "\n";
    if (!m_To && !Start()) return {m_Script + " could not be started"};
    std::vector<std::string> lines;
    if (std::fputs(request.c_str(), m_To) < 0 || std::fflush(m_To) != 0) {
      Stop();
      return {m_Script + " stopped before the request"};
    }
    std::string line;
    for (int c; (c = std::fgetc(m_From)) != EOF;) {
      if (c != '\n') {
        line += static_cast<char>(c);
        continue;
      }
      if (line == kEndOfAnswer) return lines;
      lines.push_back(line);
      line.clear();
    }
    Stop();
    lines.push_back(m_Script + " stopped while answering " + request.substr(0, request.size() - 1));
    return lines;
  }

  ~CScriptServer() { Stop(); }

 private:
  static constexpr const char* kEndOfAnswer = "--end of answer--";

  explicit CScriptServer(std::string script) : m_Script(std::move(script)) {}
  CScriptServer(const CScriptServer&) = delete;
  CScriptServer& operator=(const CScriptServer&) = delete;

  bool Start() {
    int request[2], answer[2];
    if (pipe2(request, O_CLOEXEC) != 0) return false;
    if (pipe2(answer, O_CLOEXEC) != 0) {
      close(request[0]);
      close(request[1]);
      return false;
    }
    // A write to a script that has stopped must fail, not end the program.
    signal(SIGPIPE, SIG_IGN);
    const pid_t pid = fork();
    if (pid == 0) {
      dup2(request[0], 0);
      dup2(answer[1], 1);
      execl("/usr/bin/python3", "python3", m_Script.c_str(), "--serve",
            static_cast<char*>(nullptr));
      _exit(127);
    }
    close(request[0]);
    close(answer[1]);
    if (pid < 0) {
      close(request[1]);
      close(answer[0]);
      return false;
    }
    m_Pid = pid;
    m_To = fdopen(request[1], "w");
    m_From = fdopen(answer[0], "r");
    if (!m_To || !m_From) {
      if (!m_To) close(request[1]);
      if (!m_From) close(answer[0]);
      Stop();
      return false;
    }
    return true;
  }

  void Stop() {
    if (m_To) std::fclose(m_To);
    if (m_From) std::fclose(m_From);
    m_To = m_From = nullptr;
    if (m_Pid > 0) waitpid(m_Pid, nullptr, 0);
    m_Pid = -1;
  }

  std::string m_Script;
  FILE* m_To = nullptr;
  FILE* m_From = nullptr;
  pid_t m_Pid = -1;
};

} // namespace test_tools
