// The open-file dialog on POSIX: zenity's file selection, started without a shell, with its
// answer read from a pipe.
#include "platform/dialog.h"

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <vector>

extern char** environ;

namespace {

constexpr const char* ZENITY = "zenity";

// zenity's exit status when the user cancels; 0 is a choice, anything else a failure.
constexpr int ZENITY_CANCELLED = 1;

// GTK's warning when it finds no display server. zenity then ends with the status of a cancel,
// and only this tells the two apart. The toolkit's warnings are never printed.
constexpr std::string_view NO_DISPLAY = "cannot open display";
constexpr std::size_t WARNINGS_KEPT = 4096;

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

// Reads both of zenity's pipes until each ends, the choice from `out` whole and the first
// WARNINGS_KEPT bytes of its warnings from `err`; either could fill while the other is read.
void read_both(int out, std::string& answer, int err, std::string& warnings) {
  pollfd fds[] = {{out, POLLIN, 0}, {err, POLLIN, 0}};
  std::string* into[] = {&answer, &warnings};
  const std::size_t limit[] = {std::string::npos, WARNINGS_KEPT};
  int open_pipes = 2;
  while (open_pipes > 0) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[512];
      const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        fds[i].fd = -1;  // poll skips it from now on
        --open_pipes;
        continue;
      }
      std::string& text = *into[i];
      const std::size_t room = limit[i] - std::min(limit[i], text.size());
      text.append(buffer, std::min(static_cast<std::size_t>(got), room));
    }
  }
}

}  // namespace

bool dialog_available() { return graphical_session() && on_path(ZENITY); }

DialogAnswer choose_archive(const FixedText& filter_name, const FixedText& filter_pattern) {
  // "NAME | PATTERN": the one filter of the dialog.
  std::string filter = "--file-filter=";
  filter += filter_name.utf8;
  filter += " | ";
  filter += case_insensitive_glob(filter_pattern.utf8);
  std::string program = ZENITY;
  std::string selection = "--file-selection";
  char* const argv[] = {program.data(), selection.data(), filter.data(), nullptr};

  int out[2];
  int err[2];
  if (pipe(out) != 0) return {};
  if (pipe(err) != 0) {
    close(out[0]);
    close(out[1]);
    return {};
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
  for (const int fd : {out[0], out[1], err[0], err[1]}) {
    posix_spawn_file_actions_addclose(&actions, fd);
  }
  pid_t child = 0;
  const int spawned = posix_spawnp(&child, ZENITY, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  close(err[1]);

  std::string answer;
  std::string warnings;
  if (spawned == 0) read_both(out[0], answer, err[0], warnings);
  close(out[0]);
  close(err[0]);
  if (spawned != 0) return {};

  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return {};
  }
  if (!WIFEXITED(status)) return {};
  if (WEXITSTATUS(status) == ZENITY_CANCELLED) {
    if (warnings.find(NO_DISPLAY) != std::string::npos) return {};
    return {DialogOutcome::Cancelled, {}};
  }
  if (WEXITSTATUS(status) != 0) return {};
  if (!answer.empty() && answer.back() == '\n') answer.pop_back();
  if (answer.empty()) return {DialogOutcome::Cancelled, {}};
  return {DialogOutcome::Chosen, std::move(answer)};
}
