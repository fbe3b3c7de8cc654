// peak_rss PROGRAM [ARGS...]: runs PROGRAM with the helper's standard streams and, once it has
// ended, prints "peak_rss_kib=N" (its peak resident memory, from wait4) as the last line on
// standard error; exits with its status (or 128 + the signal that ended it).
//
// Tests measure the tool through this helper because Linux keeps a process's peak across fork
// and exec: a child forked from the test binary starts with the test's own peak. Forked from
// this small program, the tool's peak is its own.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: peak_rss PROGRAM [ARGS...]\n");
    return 2;
  }
  const pid_t pid = fork();
  if (pid < 0) return 126;
  if (pid == 0) {
    execv(argv[1], argv + 1);
    _exit(127);
  }
  int status = 0;
  rusage ru{};
  if (wait4(pid, &status, 0, &ru) != pid) return 126;
  std::fprintf(stderr, "peak_rss_kib=%ld\n", ru.ru_maxrss);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
