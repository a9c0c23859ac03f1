// The second process of the shared-seek case: it changes random rows of one engine's table
// (NAME, which is indexed, and AMOUNT; one commit each) while the run seeks in it.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace xbench {

// Starts this program again as the writer of `engine` ("xbase" or "sqlite") on the table of
// `rows` and gives it time to open the table and start writing.
pid_t startWriter(const char* engine, std::uint32_t rows);
void stopWriter(pid_t pid);

// The writer process itself: writes until SIGTERM, answers the exit code.
int runWriter(const std::string& engine, std::uint32_t rows);

}  // namespace xbench
