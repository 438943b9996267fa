// Hostile content ends in a clear engine error or a clean end, never a
// crash, hang or unbounded growth.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "content_test_util.h"
#include "test_build.h"
#include "tarvoni/interpreter/content_errors.h"

namespace hostile_content_test {

namespace {

using interp_test::CRecorder;
using interp_test::Pieces;
using interp_test::TRun;

// Runs damaged or oversized content through the interpreter and checks the result code, so that a
// wrong limit shows up as a failed case. Repeat grows short fragments into input far larger than
// real content. The first test works through a table, with a CWatchdog around each run to turn an
// endless loop into a named abort. The second gives the run form resources that draw one another,
// to test recursion and nesting depth.
std::string Repeat(const std::string& s, std::size_t n) {
  std::string out;
  out.reserve(s.size() * n);
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}

// A case that loops for ever ends the program with a message naming it
// instead of stalling the run until the test driver's time-out.
class CWatchdog {
 public:
  // The thread starts here and uses the lock, the condition and the flag at once. The name is kept
  // as a pointer, so it must outlive the watchdog.
  CWatchdog(const char* name, std::chrono::seconds limit) : m_Thread([this, name, limit] {
      std::unique_lock<std::mutex> lock(m_Lock);
      // The wait returns false only if the limit passes with the flag still unset. Testing the
      // flag also covers spurious wake-ups and a case that finishes before this thread begins to
      // wait.
      if (!m_Done.wait_for(lock, limit, [this] { return m_Finished; })) {
        std::fprintf(stderr, "hang: \"%s\" did not end within %lld s\n", name,
                     static_cast<long long>(limit.count()));
        std::abort();
      }
    }) {}
  ~CWatchdog() {
    {
      // Setting the flag under the lock keeps the change from falling between the thread's test
      // and its sleep, where the notification would be lost and the join would last until the
      // limit.
      std::lock_guard<std::mutex> lock(m_Lock);
      m_Finished = true;
    }
    m_Done.notify_one();
    m_Thread.join();
  }

 private:
  std::mutex m_Lock;
  std::condition_variable m_Done;
  bool m_Finished = false;
  // Declared last so that the members above are constructed before the thread starts using them.
  std::thread m_Thread;
};

TEST(HostileContent, EndsInAClearErrorOrACleanEnd) {
  struct TCase {
    const char* Name;
    // A std::string can hold zero bytes: the stray bytes case starts with one and therefore passes
    // its length of 7.
    std::string Content;
    // 0 means a clean end, even for damaged content. A million operands are an error before w,
    // which needs one, but not before n, which takes none.
    std::int32_t Result;
  } cases[] = {
      {"deep q nesting", Repeat("q ", 100000), Tarvoni::kErrTooManySavedStates},
      {"deep marked content", Repeat("/T BMC ", 1000), Tarvoni::kErrMarkedContentDepth},
      {"huge operand count", Repeat("1 ", 1000000) + "w", Tarvoni::kErrUndefinedOperator},
      {"huge operand count before a path", Repeat("1 ", 1000000) + "n", 0},
      {"long name", "/" + std::string(1 << 20, 'a') + " Do", 0},
      {"unterminated string", "BT (" + std::string(1 << 20, 'a'), 0},
      {"unterminated hex string", "BT <" + std::string(1 << 20, 'a'), 0},
      {"unterminated dictionary", "/T <<" + Repeat("<< /A [ (x", 10000), 0},
      {"inline image without EI", "BI /W 1 /H 1 /F /AHx ID " + std::string(1000, 'f'), 0},
      {"inline image longer than the content", "BI /W 65535 /H 65535 /BPC 16 /CS /CMYK ID x EI",
       Tarvoni::kErrDamagedInlineImage},
      {"inline image dictionary without ID", "BI /W 2 /H 2 /CS /G", Tarvoni::kErrDamagedInlineImage},
      // Values of inline image keys with stray delimiters: the reader steps
      // over them and finds ID.
      {"stray ) in an inline image array", "BI /W 1 /H 1 /BPC 8 /CS /G /X [ ) ] ID \x80 EI", 0},
      {"stray } in inline decode parameters", "BI /W 1 /H 1 /BPC 8 /CS /G /DP << /K } >> ID \x80 EI", 0},
      {"stray } in an inline filter's parameters",
       "BI /W 1 /H 1 /BPC 8 /CS /G /F /AHx /DP << /K } { > /P ) >> ID 80> EI", 0},
      {"comment and lone > in an inline array", "BI /W 1 /H 1 /BPC 8 /CS /G /X [ % c\n > { ] ID \x80 EI", 0},
      {"unbalanced EMC", Repeat("EMC ", 100), 0},
      {"operands of a number overflow", "99999999999999999999999.99999999999999 w", 0},
      {"stray bytes", std::string("\x00\xff\x01{}>)", 7), 0},
      {"stray delimiters between BX and EX", "BX } ) > { EX 1 w", 0},
  };
  for (const TCase& c : cases) {
    // Declared before the run and the recorder, so it is destroyed after them and their clean-up
    // counts towards the limit too.
    CWatchdog watchdog(c.Name, std::chrono::seconds(test_build::Sanitized() ? 120 : 30));
    TRun run;
    CRecorder r;
    EXPECT_EQ(run(r, Pieces({c.Content})), c.Result) << c.Name;
    // Checked for failing cases as well: 100000 q operators must not push the stack past its cap.
    EXPECT_LE(r.SavedStateCount(), Tarvoni::CBaseAdaptor::kMaxSavedStates) << c.Name;
  }
}

TEST(HostileContent, FormsThatDrawEachOtherEndAndDeepChainsStop) {
  TRun run;
  run.Resources->Forms["/A"] = "/B Do";
  run.Resources->Forms["/B"] = "/A Do 1 w";
  CRecorder r;
  EXPECT_EQ(run(r, Pieces({"/A Do"})), 0);
  // The two BeginTemplate calls are /A and the /B inside it. The /A within /B is skipped without a
  // call or an error, and /B carries on to its 1 w.
  EXPECT_EQ(r.Calls, (std::vector<std::string>{"BeginTemplate", "BeginTemplate", "SetLineWidth 1", "EndTemplate",
                                               "EndTemplate"}));
  // A chain of distinct forms deeper than the nesting limit stops.
  TRun deep;
  // The names all differ, so no form repeats and only the depth limit can end the chain.
  for (int i = 0; i < 100; ++i) deep.Resources->Forms["/F" + std::to_string(i)] = "/F" + std::to_string(i + 1) + " Do";
  CRecorder d;
  EXPECT_EQ(deep(d, Pieces({"/F0 Do"})), Tarvoni::kErrNestingTooDeep);
}

} // namespace

}  // namespace hostile_content_test
