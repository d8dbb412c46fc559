// The open-file dialog on POSIX: zenity's file selection, started without a shell, with its
// answer read from a pipe.
#include "platform/dialog.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <vector>

extern char** environ;

namespace {

constexpr const char* ZENITY = "zenity";

bool graphical_session() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}

bool on_path(std::string_view program) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return false;
  std::string_view rest = path;
  for (;;) {
    const std::size_t colon = rest.find(':');
    const std::string_view entry = rest.substr(0, colon);
    // An empty entry means the current directory.
    const std::string candidate =
        std::string(entry.empty() ? std::string_view(".") : entry) + "/" + std::string(program);
    if (access(candidate.c_str(), X_OK) == 0) return true;
    if (colon == std::string_view::npos) return false;
    rest.remove_prefix(colon + 1);
  }
}

// zenity's globs mind case; the archives may be spelled either way.
std::string case_insensitive_glob(std::string_view pattern) {
  std::string glob;
  for (const char c : pattern) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
      const char upper = (c >= 'a') ? static_cast<char>(c - 32) : c;
      glob += '[';
      glob += upper;
      glob += static_cast<char>(upper + 32);
      glob += ']';
    } else {
      glob += c;
    }
  }
  return glob;
}

}  // namespace

bool dialog_available() { return graphical_session() && on_path(ZENITY); }

std::optional<std::string> choose_archive(const FixedText& filter_name,
                                          const FixedText& filter_pattern) {
  // "NAME | PATTERN": the one filter of the dialog.
  std::string filter = "--file-filter=";
  filter += filter_name.utf8;
  filter += " | ";
  filter += case_insensitive_glob(filter_pattern.utf8);
  std::string program = ZENITY;
  std::string selection = "--file-selection";
  char* const argv[] = {program.data(), selection.data(), filter.data(), nullptr};

  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
  posix_spawn_file_actions_addclose(&actions, pipe_ends[1]);
  // The toolkit's warnings are not the tool's to print.
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t child = 0;
  const int spawned = posix_spawnp(&child, ZENITY, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipe_ends[1]);

  std::string answer;
  if (spawned == 0) {
    char buffer[512];
    for (;;) {
      const ssize_t got = read(pipe_ends[0], buffer, sizeof buffer);
      if (got > 0) {
        answer.append(buffer, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        break;
      }
    }
  }
  close(pipe_ends[0]);
  if (spawned != 0) return std::nullopt;

  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return std::nullopt;
  }
  // Cancel ends zenity with status 1; any failure is the same as no choice.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  if (!answer.empty() && answer.back() == '\n') answer.pop_back();
  if (answer.empty()) return std::nullopt;
  return answer;
}
