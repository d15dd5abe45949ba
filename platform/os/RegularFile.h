// Opening data files for reading without handing control to whatever the
// name points at: only a regular file is opened. A FIFO would block the
// caller until a writer appeared, a device such as /dev/zero would read
// forever, and a folder reads nothing; all of them count as missing.
#pragma once

#include <cstdio>

// The file at `path` opened for binary reading, or null when it cannot be
// opened or is not a regular file. The name is opened without blocking, so
// that a FIFO never waits for a writer.
std::FILE* openRegularFile(const char* path);
