#include "tablebases/regular_file.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

StreamFileResult open_stream_file(const char* path, bool for_writing, int& fd) {
  // O_NONBLOCK keeps the open of a FIFO from waiting for its other end; O_NOCTTY keeps a
  // terminal from becoming the engine's.
  const int flags = O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (for_writing ? O_WRONLY | O_CREAT : O_RDONLY);
  fd = ::open(path, flags, 0644);
  struct stat st;
  if (fd < 0) {
    // The one refusal of a non-blocking open of a FIFO for writing: no reader holds it.
    const int error = errno;
    if (error == ENXIO && ::stat(path, &st) == 0 && S_ISFIFO(st.st_mode)) return STREAM_NO_READER;
    errno = error;
    return STREAM_CANNOT_OPEN;
  }
  StreamFileResult result = STREAM_CANNOT_OPEN;
  if (::fstat(fd, &st) != 0) {
    result = STREAM_CANNOT_OPEN;
  } else if (S_ISREG(st.st_mode) || S_ISFIFO(st.st_mode) || (S_ISCHR(st.st_mode) && for_writing)) {
    // Reads and writes block as usual from here on; a FIFO's reader meets the end of the file
    // at once while no writer holds it.
    const int status = ::fcntl(fd, F_GETFL);
    if (status >= 0 && ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) == 0)
      result = S_ISREG(st.st_mode) ? STREAM_REGULAR_FILE : S_ISFIFO(st.st_mode) ? STREAM_FIFO : STREAM_DEVICE;
  } else {
    result = STREAM_REFUSED;
  }
  if (result != STREAM_REGULAR_FILE && result != STREAM_FIFO && result != STREAM_DEVICE) {
    const int error = errno;
    ::close(fd);
    fd = -1;
    errno = error;
  }
  return result;
}

RegularFileResult open_regular_file(const char* path, bool for_writing, int& fd) {
  switch (open_stream_file(path, for_writing, fd)) {
    case STREAM_REGULAR_FILE:
      return REGULAR_FILE_OPENED;
    case STREAM_FIFO:
    case STREAM_DEVICE:
      ::close(fd);
      fd = -1;
      return REGULAR_FILE_REFUSED;
    case STREAM_REFUSED:
      return REGULAR_FILE_REFUSED;
    default:
      return REGULAR_FILE_CANNOT_OPEN;
  }
}
