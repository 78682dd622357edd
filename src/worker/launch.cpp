/*
 * Starts a worker process whose standard input and output are both one end of a fresh socket pair,
 * and hands the other end to the caller with the process id. The executable is located and checked
 * first, then the file actions and signal attributes are prepared, and `posix_spawn` applies them
 * in the child. Resources are held by objects with destructors, so a throw at any step releases
 * what was acquired before it.
 */
#include "worker/launch.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>

#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

#include "worker/trust.h"

namespace velk {
namespace {

// Fits both conventions used here: `socketpair` returns -1 on failure, and the `posix_spawn`
// family returns an error number.
void require_success(int result, const char* failure) {
    if (result != 0) throw std::runtime_error(failure);
}

// Ties a spawn object's init and destroy calls to a scope. If init fails, the constructor throws
// and the destructor does not run, so an uninitialized object is not destroyed. Copying is deleted
// because two copies would destroy the same object twice.
template <class Object, auto initialize, auto destroy>
class SpawnObject {
public:
    explicit SpawnObject(const char* failure) { require_success(initialize(&object), failure); }
    SpawnObject(const SpawnObject&) = delete;
    ~SpawnObject() { destroy(&object); }

    Object* get() { return &object; }

private:
    Object object;
};

using FileActions = SpawnObject<posix_spawn_file_actions_t, posix_spawn_file_actions_init,
                                posix_spawn_file_actions_destroy>;
using Attributes = SpawnObject<posix_spawnattr_t, posix_spawnattr_init, posix_spawnattr_destroy>;

std::string worker_executable_path(const LaunchRules& rules) {
    return locate_private_executable(rules.texts.component, rules.executable);
}

void connect_streams(FileActions& actions, int parent_end, int child_end,
                     const LaunchRules& rules) {
    const char* failure = rules.texts.file_actions_failed;
    // The child performs file actions in the order they are added, so the duplicates must be made
    // before the original ends are closed below.
    for (const int stream : {STDIN_FILENO, STDOUT_FILENO}) {
        require_success(posix_spawn_file_actions_adddup2(actions.get(), child_end, stream),
                        failure);
    }
    if (rules.discards_stderr) {
        require_success(posix_spawn_file_actions_addopen(actions.get(), STDERR_FILENO, "/dev/null",
                                                         O_WRONLY, 0),
                        failure);
    }
    // In a parent with a closed standard stream, an end may bear the number of one set up above.
    for (const int end : {parent_end, child_end}) {
        if (end > STDERR_FILENO) {
            require_success(posix_spawn_file_actions_addclose(actions.get(), end), failure);
        }
    }
}

void reset_signals(Attributes& attributes, const char* failure) {
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    constexpr short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    require_success(posix_spawnattr_setsigmask(attributes.get(), &none), failure);
    require_success(posix_spawnattr_setsigdefault(attributes.get(), &all), failure);
    // The mask and the default set take effect through these flags. Without them the worker would
    // inherit the parent's blocked and ignored signals.
    require_success(posix_spawnattr_setflags(attributes.get(), flags), failure);
}

[[noreturn]] void raise_spawn_failure(const LaunchRules& rules, int error) {
    std::string message = rules.texts.spawn_failed;
    if (rules.explains_spawn_failure) message += ": " + std::generic_category().message(error);
    throw std::runtime_error(message);
}

}  // namespace

LaunchedWorker launch_worker(const LaunchRules& rules) {
    int ends[2];
    // Close-on-exec keeps both ends out of other programs that this process starts. The duplicates
    // on the standard streams do not carry the flag, so they survive the exec.
    require_success(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends),
                    rules.texts.no_channel);
    Descriptor parent_end(ends[0]);
    // The parent's copy of the far end goes away on return. Were it kept open, the worker's exit
    // would not show up as end of stream.
    const Descriptor child_end(ends[1]);

    std::string path = worker_executable_path(rules);
    FileActions actions(rules.texts.initialization_failed);
    Attributes attributes(rules.texts.initialization_failed);
    connect_streams(actions, parent_end.get(), child_end.get(), rules);
    reset_signals(attributes, rules.texts.attributes_failed);

    pid_t pid = -1;
    char* const arguments[] = {path.data(), nullptr};
    const int error = posix_spawn(&pid, path.c_str(), actions.get(), attributes.get(), arguments,
                                  const_cast<char* const*>(rules.environment));
    // `posix_spawn` returns its error instead of setting `errno`, so that value is what the
    // message explains.
    if (error != 0) raise_spawn_failure(rules, error);
    return {pid, std::move(parent_end)};
}

}  // namespace velk
