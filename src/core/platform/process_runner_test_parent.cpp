// The program the runner's tests kill while a program it started through the runner runs:
//   process_runner_test_parent PIDFILE [grouped]
// starts a shell that writes this program's process id and its own to PIDFILE and waits for a
// minute; with `grouped`, as a run that can be cancelled starts it, in a group of its own.
#include <string>

#include "platform/process_runner.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) return 2;
  kolvane::Program program;
  program.argv = {"/bin/sh", "-c",
                  "echo \"$PPID $$\" > \"$1.part\" && mv \"$1.part\" \"$1\" && exec sleep 60", "sh",
                  argv[1]};
  kolvane::Cancellation never;
  const bool grouped = argc == 3 && std::string(argv[2]) == "grouped";
  return kolvane::SystemRunner().RunOne(program, grouped ? &never : nullptr).exitCode;
}
