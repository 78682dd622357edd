// Makes the C library fail on demand, and watches what the code under test asks of it.
#pragma once

#include <cerrno>
#include <string_view>

namespace velk {

// Fails one call of `function` on this thread: the one that follows `successes` good ones.
// As a temporary it covers one expression: `(Fault("malloc"), create())`.
class Fault {
public:
    explicit Fault(std::string_view function, int successes = 0, int error = ENOMEM);
    Fault(const Fault&) = delete;
    ~Fault();

    // The error with which this call of `called` is to fail, or 0.
    static int strike(std::string_view called);

private:
    std::string_view function;
    int successes;
    int error;
};

// Blocks of the C heap and mutexes that this thread has made, less those that it has released.
extern thread_local int live_resources;

extern thread_local int last_poll_timeout_ms;

}  // namespace velk
