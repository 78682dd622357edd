/*
 * Puts a switch in front of C library functions, so that a test can make a chosen call fail. Each
 * WRAP defines a `__wrap_` function for the linker's `--wrap` option; it asks `Fault::strike`
 * first, and if the call may pass it notes what it observes and calls the `__real_` function. The
 * state is thread-local, so a fault armed on one thread leaves the others alone.
 */
#include "faults.h"

#include <dlfcn.h>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/socket.h>

#include <cstdlib>
#include <ctime>

#include "fronthaul/alloc_plan.h"

namespace velk {

// A block freed on another thread lowers that thread's count, so a balance holds where a thread
// frees what it made.
thread_local int live_resources = 0;
thread_local int last_poll_timeout_ms = -1;
// This is one pointer and not a stack: a second `Fault` on the thread replaces the first, and its
// end disarms both.
static thread_local Fault* armed = nullptr;

Fault::Fault(std::string_view function, int successes, int error)
    : function(function), successes(successes), error(error) {
    armed = this;
}

Fault::~Fault() {
    armed = nullptr;
}

int Fault::strike(std::string_view called) {
    // Calls by another name stop before the decrement and are not counted. With `successes` at 2,
    // the matching calls see 2, 1, 0 and -1, so the third alone fails.
    if (armed == nullptr || armed->function != called || armed->successes-- != 0) return 0;
    // Setting errno as well lets the wrappers of pthread and spawn functions, which return their
    // error number, pass `errno` as the failure.
    return errno = armed->error;
}

void* system_malloc(size_t size) {
    return std::malloc(size);
}

}  // namespace velk

using velk::live_resources;

// `observe` runs before each call that is let through.
#define WRAP(function, failure, parameters, arguments, observe)     \
    extern "C" decltype(function) __real_##function;                \
    extern "C" auto __wrap_##function parameters {                  \
        using Result = decltype(function arguments);                \
        if (velk::Fault::strike(#function)) return Result(failure); \
        observe;                                                    \
        return __real_##function arguments;                         \
    }

// clang-format off
WRAP(malloc, nullptr, (size_t n), (n), ++live_resources)
WRAP(calloc, nullptr, (size_t k, size_t n), (k, n), ++live_resources)
WRAP(realloc, nullptr, (void* p, size_t n), (p, n), live_resources += p == nullptr)
WRAP(free, , (void* p), (p), live_resources -= p != nullptr)
WRAP(clock_gettime, -1, (clockid_t c, timespec* t), (c, t), )
WRAP(dladdr, 0, (const void* p, Dl_info* i), (p, i), )
WRAP(socketpair, -1, (int d, int t, int p, int* ends), (d, t, p, ends), )
WRAP(send, -1, (int fd, const void* p, size_t n, int f), (fd, p, n, f), )
WRAP(poll, -1, (pollfd* p, nfds_t n, int ms), (p, n, ms), velk::last_poll_timeout_ms = ms)
WRAP(recv, -1, (int fd, void* p, size_t n, int f), (fd, p, n, f), )
WRAP(pthread_mutex_init, errno, (pthread_mutex_t* m, const pthread_mutexattr_t* a), (m, a), ++live_resources)
WRAP(pthread_mutex_lock, errno, (pthread_mutex_t* m), (m), )
WRAP(pthread_mutex_unlock, errno, (pthread_mutex_t* m), (m), )
WRAP(pthread_mutex_destroy, errno, (pthread_mutex_t* m), (m), --live_resources)
WRAP(posix_spawn_file_actions_init, errno, (posix_spawn_file_actions_t* a), (a), )
WRAP(posix_spawn_file_actions_adddup2, errno, (posix_spawn_file_actions_t* a, int x, int y), (a, x, y), )
WRAP(posix_spawnattr_init, errno, (posix_spawnattr_t* a), (a), )
WRAP(posix_spawnattr_setflags, errno, (posix_spawnattr_t* a, short f), (a, f), )
// clang-format on
