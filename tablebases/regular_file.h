// Opening a file that outside input names, without ever waiting on it: a FIFO or device named
// like a data file would block a plain open (or its first read) for good.
#pragma once

enum RegularFileResult { REGULAR_FILE_OPENED, REGULAR_FILE_CANNOT_OPEN, REGULAR_FILE_REFUSED };

// Opens path read-only (or write-only, created when missing) without blocking, and keeps it only
// when it is a regular file: then fd is a blocking, close-on-exec descriptor. Anything else that
// exists there (folder, FIFO, device, socket) is closed again and REGULAR_FILE_REFUSED; a path
// that cannot be opened at all gives REGULAR_FILE_CANNOT_OPEN. fd is -1 unless opened.
RegularFileResult open_regular_file(const char* path, bool for_writing, int& fd);
