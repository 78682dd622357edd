// Blocking transfers over a stream socket. Every failure throws std::runtime_error and may leave
// the stream in the middle of a frame.
#pragma once

#include <chrono>
#include <cstdint>
#include <span>

#include "common/bytes.h"

namespace velk {

using Clock = std::chrono::steady_clock;
using Deadline = Clock::time_point;
using Timeout = std::chrono::milliseconds;

struct TransportTexts {
    const char* send_failed;
    const char* timed_out;
    const char* poll_failed;
    const char* end_of_stream;
    const char* receive_failed;
};

// Has no deadline: it blocks for as long as the socket does. Never raises SIGPIPE.
void send_all(int socket, ByteView data, const TransportTexts& texts);

// Fills `buffer` before `deadline`. Bytes that are waiting don't rescue a deadline that has passed.
void recv_exact(int socket, std::span<uint8_t> buffer, Deadline deadline,
                const TransportTexts& texts);

}  // namespace velk
