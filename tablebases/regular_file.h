// Opening a file that outside input names, without ever waiting on it: a FIFO or device named
// like a data file would block a plain open (or its first read) for good.
#pragma once

enum RegularFileResult { REGULAR_FILE_OPENED, REGULAR_FILE_CANNOT_OPEN, REGULAR_FILE_REFUSED };

// Opens path read-only (or write-only, created when missing) without blocking, and keeps it only
// when it is a regular file: then fd is a blocking, close-on-exec descriptor. Anything else that
// exists there (folder, FIFO, device, socket) is closed again and REGULAR_FILE_REFUSED; a path
// that cannot be opened at all gives REGULAR_FILE_CANNOT_OPEN. fd is -1 unless opened.
RegularFileResult open_regular_file(const char* path, bool for_writing, int& fd);

enum StreamFileResult {
  STREAM_REGULAR_FILE,
  STREAM_FIFO,
  STREAM_DEVICE,
  STREAM_NO_READER,
  STREAM_CANNOT_OPEN,
  STREAM_REFUSED
};

// As open_regular_file, for files read or written front to back (a log, a list of positions),
// which a FIFO may stand for: one is kept too, but only with its other end there. Opened for
// writing, a FIFO without a reader gives STREAM_NO_READER; opened for reading, one without a
// writer reads as an empty file at once. A character device (a terminal, /dev/null) is kept as
// STREAM_DEVICE when opened for writing only: read, one may wait for input or never end.
// After STREAM_CANNOT_OPEN errno tells why.
StreamFileResult open_stream_file(const char* path, bool for_writing, int& fd);
