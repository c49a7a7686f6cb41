#include <iostream>

#include "cli.h"

#ifdef _WIN32
#include <windows.h>
// windows.h's macro would rename the core's function of that name.
#undef CreateDirectory
#include <shellapi.h>

#include "platform/utf8_path.h"

namespace {

/// The arguments as UTF-8: the narrow argv of a Windows program holds the ANSI code page's
/// approximation of every name outside it.
std::vector<std::string> Utf8Arguments() {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> args;
  for (int i = 0; i < count; ++i) args.push_back(kolvane::Utf8Text(wide[i]));
  LocalFree(wide);
  return args;
}

/// The console shows the program's UTF-8 output as such while it runs, and gets its own code
/// page back at the end.
class Utf8Console {
 public:
  Utf8Console() : previous_(GetConsoleOutputCP()) {
    if (previous_ != 0) SetConsoleOutputCP(CP_UTF8);
  }
  ~Utf8Console() {
    if (previous_ != 0) SetConsoleOutputCP(previous_);
  }
  Utf8Console(const Utf8Console&) = delete;
  Utf8Console& operator=(const Utf8Console&) = delete;

 private:
  UINT previous_;
};

}  // namespace

int main() {
  Utf8Console console;
  const int status = kolvane::RunKolvane(Utf8Arguments(), std::cout, std::cerr);
  std::cout.flush();
  std::cerr.flush();
  return status;
}

#else

int main(int argc, char** argv) {
  return kolvane::RunKolvane(std::vector<std::string>(argv, argv + argc), std::cout, std::cerr);
}

#endif
