/*
 * Finds a worker executable next to the shared object that contains this code and refuses it
 * unless its directory and the file itself pass a list of rules. The directory is inspected before
 * the file, and each is judged from a single `lstat` result by an ordered rule table. The first
 * broken rule ends the check with an exception that names the path and the reason. A last `access`
 * call asks whether the current user may run the file.
 */
#include "worker/trust.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <span>
#include <stdexcept>
#include <system_error>

namespace velk {
namespace {

constexpr const char* package_directory = "package directory";
constexpr const char* private_executable = "private executable";

using Status = struct stat;

struct TrustRule {
    bool (*holds)(const Status&);
    const char* reason;
};

bool is_directory(const Status& status) {
    return S_ISDIR(status.st_mode);
}

bool is_regular_file(const Status& status) {
    return S_ISREG(status.st_mode);
}

bool has_trusted_owner(const Status& status) {
    return status.st_uid == 0 || status.st_uid == geteuid();
}

bool is_not_world_writable(const Status& status) {
    return (status.st_mode & S_IWOTH) == 0;
}

bool has_execute_bit(const Status& status) {
    return (status.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
}

// Shared by both tables, so that directory and executable follow the same ownership rule and
// wording.
constexpr TrustRule owner_rule{has_trusted_owner, "it must be owned by the current user or root"};

// Order decides which reason the user sees. The file type comes first, since the advice of the
// later rules makes sense only for the right kind of object.
constexpr TrustRule directory_rules[] = {
    {is_directory, "it must be a real directory, not a link or another file type"},
    owner_rule,
    {is_not_world_writable, "reinstall into a directory without world-write access"},
};

constexpr TrustRule executable_rules[] = {
    {is_regular_file, "it must be a regular file, not a link or another file type"},
    owner_rule,
    {is_not_world_writable, "reinstall the wheel so the executable is not world-writable"},
    {has_execute_bit, "reinstall the wheel so the file has executable permissions"},
};

[[noreturn]] void raise_untrusted(const std::string& component, const char* object,
                                  const std::string& path, const Status* status,
                                  const std::string& reason) {
    // The sample text sizes the buffer, including its terminator. Masking with `ALLPERMS` drops
    // the file type and leaves at most four octal digits, so a mode of 0100755 prints as 0755.
    // Without a status the text stays empty.
    char mode[sizeof " (mode 7777)"] = "";
    if (status) std::snprintf(mode, sizeof mode, " (mode %04o)", status->st_mode & ALLPERMS);
    throw std::runtime_error(component + " " + object + " '" + path + "'" + mode +
                             " is not trusted: " + reason);
}

Status inspect(const std::string& component, const char* object, const std::string& path) {
    Status status;
    // `lstat` does not follow a link in the last component, so a link is seen as a link and fails
    // the type rule.
    if (lstat(path.c_str(), &status) != 0) {
        // `errno` is read before any other call can overwrite it.
        const std::string cause = std::generic_category().message(errno);
        raise_untrusted(component, object, path, nullptr, "cannot inspect it: " + cause);
    }
    return status;
}

void apply_rules(std::span<const TrustRule> rules, const std::string& component, const char* object,
                 const std::string& path, const Status& status) {
    for (const TrustRule& rule : rules) {
        if (!rule.holds(status)) raise_untrusted(component, object, path, &status, rule.reason);
    }
}

}  // namespace

void check_package_directory(const std::string& component, const std::string& directory,
                             const Status& status) {
    apply_rules(directory_rules, component, package_directory, directory, status);
}

void check_private_executable(const std::string& component, const std::string& path,
                              const Status& status) {
    apply_rules(executable_rules, component, private_executable, path, status);
}

std::string private_executable_beside(const std::string& component, const std::string& module_path,
                                      const char* file_name) {
    // A relative path would depend on the working directory. The leading slash also guarantees
    // that `rfind` below finds one.
    if (!module_path.starts_with('/')) {
        throw std::runtime_error(component + " module path is not absolute");
    }
    // For "/opt/app/module.so" this gives "/opt/app", and the executable is then expected directly
    // inside it.
    const std::string directory = module_path.substr(0, module_path.rfind('/'));
    check_package_directory(component, directory, inspect(component, package_directory, directory));

    std::string path = directory + "/" + file_name;
    const Status status = inspect(component, private_executable, path);
    check_private_executable(component, path, status);
    // The execute-bit rule accepts a bit for anyone, which may not include this user. A file owned
    // by root with mode 0700 passes the table but is refused here for an ordinary user.
    if (access(path.c_str(), X_OK) != 0) {
        raise_untrusted(component, private_executable, path, &status,
                        "reinstall the wheel so the file is executable by this user");
    }
    return path;
}

std::string locate_private_executable(const std::string& component, const char* file_name) {
    Dl_info module{};
    // Looking up the address of a function defined here yields the object it was loaded from.
    // `dladdr` returns zero on failure, unlike most calls in this code.
    if (dladdr(reinterpret_cast<void*>(&locate_private_executable), &module) == 0 ||
        module.dli_fname == nullptr) {
        throw std::runtime_error("cannot locate " + component + " module");
    }
    return private_executable_beside(component, module.dli_fname, file_name);
}

}  // namespace velk
