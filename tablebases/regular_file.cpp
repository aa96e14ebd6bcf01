#include "tablebases/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

RegularFileResult open_regular_file(const char* path, bool for_writing, int& fd) {
  // O_NONBLOCK keeps the open of a FIFO from waiting for its other end; O_NOCTTY keeps a
  // terminal from becoming the engine's.
  const int flags = O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (for_writing ? O_WRONLY | O_CREAT : O_RDONLY);
  fd = ::open(path, flags, 0644);
  if (fd < 0) return REGULAR_FILE_CANNOT_OPEN;
  struct stat st;
  RegularFileResult result = REGULAR_FILE_OPENED;
  if (::fstat(fd, &st) != 0) {
    result = REGULAR_FILE_CANNOT_OPEN;
  } else if (!S_ISREG(st.st_mode)) {
    result = REGULAR_FILE_REFUSED;
  } else {
    // Reads of the file block as usual from here on.
    const int status = ::fcntl(fd, F_GETFL);
    if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) result = REGULAR_FILE_CANNOT_OPEN;
  }
  if (result != REGULAR_FILE_OPENED) {
    ::close(fd);
    fd = -1;
  }
  return result;
}
