// The Windows common open-file dialog, in its UTF-16 form, so that a file in a folder of any name
// can be picked.
#include "platform/dialog.h"

#include <windows.h>
// commdlg.h needs the types of windows.h first.
#include <commdlg.h>

#include <cstddef>
#include <string>

#include "platform/windows/wide.h"

namespace {

// The file buffer: room for a path of 255 characters and its terminating zero.
constexpr DWORD FILE_BUFFER_SIZE = 256;

using GetOpenFileNameWFunction = BOOL(WINAPI*)(LPOPENFILENAMEW);

// comdlg32 is loaded only when the dialog is needed: importing it would bring in user32 and the
// desktop with it on every run, a cost a console run needn't pay (under Wine about a second).
// From the system folder only, never from beside the .exe or the current folder; systems too old
// to know that flag fall back to the plain search (comdlg32 is a known DLL there).
GetOpenFileNameWFunction load_get_open_file_name() {
  HMODULE library = LoadLibraryExW(L"comdlg32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (library == nullptr) library = LoadLibraryW(L"comdlg32.dll");
  if (library == nullptr) return nullptr;
  return reinterpret_cast<GetOpenFileNameWFunction>(
      reinterpret_cast<void*>(GetProcAddress(library, "GetOpenFileNameW")));
}

// The size of the structure as it was before the Windows 2000 additions
// (OPENFILENAME_SIZE_VERSION_400W), in this build's pointer width: 76 bytes in a 32-bit program,
// 136 in a 64-bit one. A 64-bit program that passes 76 gets CDERR_STRUCTSIZE and never sees the
// dialog.
constexpr DWORD STRUCT_SIZE = offsetof(OPENFILENAMEW, lpTemplateName) + sizeof(LPCWSTR);
static_assert(STRUCT_SIZE == (sizeof(void*) == 8 ? 136 : 76));

}  // namespace

DialogAnswer choose_archive(const FixedText& filter_name, const FixedText& filter_pattern) {
  // One filter pair, description then pattern, each ended by a zero; an empty entry ends the
  // list.
  std::wstring filter;
  filter.append(widen(filter_name.utf8)).push_back(L'\0');
  filter.append(widen(filter_pattern.utf8)).push_back(L'\0');
  filter.push_back(L'\0');

  wchar_t file[FILE_BUFFER_SIZE] = {};

  OPENFILENAMEW dialog = {};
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

  const GetOpenFileNameWFunction get_open_file_name = load_get_open_file_name();
  if (get_open_file_name == nullptr) return {};
  // Cancelled, or no dialog at all: both end the run quietly.
  if (!get_open_file_name(&dialog)) return {DialogOutcome::Cancelled, {}};
  return {DialogOutcome::Chosen, narrow(file)};
}
