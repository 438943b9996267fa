// Started as a program, the plug-in file only announces itself.
#include <unistd.h>

extern "C" const char tarvoni_interp[] __attribute__((section(".interp"))) =
    "/lib64/ld-linux-x86-64.so.2";

extern "C" [[noreturn]] void tarvoni_program_entry() {
  static const char banner[] = "ZVK Plugin, version 16.3, built Jul 11 2016\n";
  (void)!write(1, banner, sizeof(banner) - 1);
  _exit(0);
}
