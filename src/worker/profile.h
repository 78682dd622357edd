// Everything in which the workers and their protocols differ, as data for the one worker client.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>

#include "worker/frame.h"
#include "worker/transport.h"

namespace velk {

// Python's KeyError, which has no standard C++ counterpart.
struct KeyError : std::logic_error {
    using logic_error::logic_error;
};

// Thrown as std::invalid_argument, KeyError and std::runtime_error.
enum class Error { value, key, runtime };

enum class Worker { kept, killed };

struct StatusRule {
    Code status;
    Error error;
    const char* message;
    Worker worker;
};

struct LaunchTexts {
    const char* component;  // The subject of the location and trust messages.
    const char* no_channel;
    const char* initialization_failed;
    const char* file_actions_failed;
    const char* attributes_failed;
    const char* spawn_failed;
};

struct LaunchRules {
    const char* executable;
    const char* const* environment;  // Ends with a null pointer.
    bool discards_stderr;
    bool explains_spawn_failure;  // Whether the system's error text follows `spawn_failed`.
    LaunchTexts texts;
};

struct ExchangeTexts {
    const char* after_fork;  // Null where a forked child may use the socket that it inherited.
    const char* worker_closed;
    const char* mismatch;
    const char* oversized;
    const char* unknown_status;
};

struct ShutdownTexts {
    const char* unexpected_segment;
    const char* exit_failed;
    const char* reap_failed;
    const char* timed_out;
};

struct WorkerProtocolProfile {
    LaunchRules launch;
    uint32_t magic;
    Code shutdown_request;

    // A status without a rule is a runtime error that keeps the worker.
    std::span<const StatusRule> status_rules;
    // A request that kills the worker with any status but success.
    std::optional<Code> all_or_nothing_request;
    // Whether the payload of a failing response must parse as well.
    bool parses_failures;
    // Throws when a successful response has the wrong shape. Null leaves that to the caller.
    void (*check_response)(Code request, const Segments& response);

    PayloadTexts payload;
    TransportTexts transport;
    ExchangeTexts exchange;
    ShutdownTexts shutdown;
};

}  // namespace velk
