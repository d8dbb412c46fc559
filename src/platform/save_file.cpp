// save_file (output_file.h): the same on every system, through the calls beside it.
#include "platform/output_file.h"
#include "platform/system_error.h"

CommitResult save_file(const std::string& path, const void* data, std::size_t size,
                       std::string& reason) {
  OutputFile file;
  if (!create_temporary_file(path, file)) {
    reason = last_system_error();
    return CommitResult::Failed;
  }
  if (!write_output_file(file, data, size)) {
    reason = last_system_error();  // before the removal can replace it
    discard_output_file(file);
    return CommitResult::Failed;
  }
  const CommitResult result = commit_output_file(file, path);
  if (result == CommitResult::Failed) reason = last_system_error();
  return result;
}
