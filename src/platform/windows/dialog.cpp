// The Windows common open-file dialog.
#include "platform/dialog.h"

#include <windows.h>
// commdlg.h needs the types of windows.h first.
#include <commdlg.h>

#include <string>

#include "driver/messages.h"

namespace {

// The file buffer: room for a path of 255 bytes and its terminating zero.
constexpr DWORD FILE_BUFFER_SIZE = 256;

}  // namespace

std::optional<std::string> choose_archive() {
  // One filter pair, description then pattern, each ended by a zero; an empty entry ends the
  // list.
  std::string filter;
  filter.append(DIALOG_FILTER_NAME.sjis).push_back('\0');
  filter.append(DIALOG_FILTER_PATTERN.sjis).push_back('\0');
  filter.push_back('\0');

  char file[FILE_BUFFER_SIZE] = {};

  OPENFILENAMEA dialog = {};
  // The structure as it was before the Windows 2000 additions, in this build's pointer width:
  // 76 bytes in a 32-bit program, 136 in a 64-bit one. A 64-bit program that passes 76 gets
  // CDERR_STRUCTSIZE and never sees the dialog.
  dialog.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
  dialog.hwndOwner = nullptr;
  dialog.lpstrFilter = filter.c_str();
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = file;
  dialog.nMaxFile = FILE_BUFFER_SIZE;
  dialog.lpstrFileTitle = nullptr;
  dialog.lpstrInitialDir = nullptr;
  dialog.lpstrTitle = nullptr;
  dialog.Flags = OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;

  if (!GetOpenFileNameA(&dialog)) return std::nullopt;  // cancelled, or no dialog at all
  return std::string(file);
}
