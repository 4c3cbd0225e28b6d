#pragma once

#include <filesystem>
#include <string>

namespace th {

/// Why the shared library `file` must not be handed to the dynamic loader: the loader maps the parts its
/// headers declare and reads them, so a file cut short kills the process (SIGBUS) instead of failing.
/// Empty when the file holds its ELF header, its program and section header tables and every segment they
/// declare, and is built for this machine. A library for another machine is named by its machine, whatever
/// its word size or byte order; this machine's code in another word size or byte order is left to the
/// loader, which refuses it itself with its reason.
std::string libraryFileDefect(const std::filesystem::path& file);

}  // namespace th
