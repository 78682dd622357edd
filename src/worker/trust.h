// Finds a worker executable and decides whether it may be run. Nothing is searched for and nothing
// is cached. Every refusal throws std::runtime_error, whose text is about `component`.
#pragma once

#include <sys/stat.h>

#include <string>

namespace velk {

// The path of `file_name` beside the shared object that holds this code.
std::string locate_private_executable(const std::string& component, const char* file_name);

// The path of `file_name` beside `module_path`.
std::string private_executable_beside(const std::string& component, const std::string& module_path,
                                      const char* file_name);

// The rules, on the result of `lstat`. Group write access is trusted: shared installations use it.
void check_package_directory(const std::string& component, const std::string& directory,
                             const struct stat& status);
void check_private_executable(const std::string& component, const std::string& path,
                              const struct stat& status);

}  // namespace velk
