/*
 * Words the current errno as a message, copying it first because later calls may change it.
 */
#include "platform/system_error.h"

#include <cerrno>
#include <cstring>

#include "platform/ascii.h"

std::string last_system_error() {
  const int error = errno;
  switch (error) {
    case ENOENT:
      return "no such file or folder";
    case EACCES:
    case EPERM:
      return "permission denied";
    default:
      break;
  }
  return lower_first_ascii(std::strerror(error));
}
