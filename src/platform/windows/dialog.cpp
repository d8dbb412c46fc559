// The Windows common open-file dialog.
#include "platform/dialog.h"

#include <windows.h>
// commdlg.h needs the types of windows.h first.
#include <commdlg.h>

#include <cstddef>
#include <string>

namespace {

// The file buffer: room for a path of 255 bytes and its terminating zero.
constexpr DWORD FILE_BUFFER_SIZE = 256;

using GetOpenFileNameAFunction = BOOL(WINAPI*)(LPOPENFILENAMEA);

// comdlg32 is loaded only when the dialog is needed: importing it would bring in user32 and the
// desktop with it on every run, a cost a console run needn't pay (under Wine about a second).
// From the system folder only, never from beside the .exe or the current folder; systems too old
// to know that flag fall back to the plain search (comdlg32 is a known DLL there).
GetOpenFileNameAFunction load_get_open_file_name() {
  HMODULE library = LoadLibraryExA("comdlg32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (library == nullptr) library = LoadLibraryA("comdlg32.dll");
  if (library == nullptr) return nullptr;
  return reinterpret_cast<GetOpenFileNameAFunction>(
      reinterpret_cast<void*>(GetProcAddress(library, "GetOpenFileNameA")));
}

// The size of the structure as it was before the Windows 2000 additions
// (OPENFILENAME_SIZE_VERSION_400A), in this build's pointer width: 76 bytes in a 32-bit program,
// 136 in a 64-bit one. A 64-bit program that passes 76 gets CDERR_STRUCTSIZE and never sees the
// dialog.
constexpr DWORD STRUCT_SIZE = offsetof(OPENFILENAMEA, lpTemplateName) + sizeof(LPCSTR);
static_assert(STRUCT_SIZE == (sizeof(void*) == 8 ? 136 : 76));

}  // namespace

DialogAnswer choose_archive(const FixedText& filter_name, const FixedText& filter_pattern) {
  // One filter pair, description then pattern, each ended by a zero; an empty entry ends the
  // list.
  std::string filter;
  filter.append(filter_name.sjis).push_back('\0');
  filter.append(filter_pattern.sjis).push_back('\0');
  filter.push_back('\0');

  char file[FILE_BUFFER_SIZE] = {};

  OPENFILENAMEA dialog = {};
  dialog.lStructSize = STRUCT_SIZE;
  dialog.hwndOwner = nullptr;
  dialog.lpstrFilter = filter.c_str();
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = file;
  dialog.nMaxFile = FILE_BUFFER_SIZE;
  dialog.lpstrFileTitle = nullptr;
  dialog.lpstrInitialDir = nullptr;
  dialog.lpstrTitle = nullptr;
  dialog.Flags = OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;

  const GetOpenFileNameAFunction get_open_file_name = load_get_open_file_name();
  if (get_open_file_name == nullptr) return {};
  // Cancelled, or no dialog at all: both end the run quietly.
  if (!get_open_file_name(&dialog)) return {DialogOutcome::Cancelled, {}};
  return {DialogOutcome::Chosen, std::string(file)};
}
