/*
 * Moves whole buffers over a stream socket, looping because one call may transfer just a part.
 * Sending blocks without a limit, while receiving waits in `poll` before each read and gives up at
 * a deadline. Interrupted calls are retried, and other failures throw the caller's texts.
 */
#include "worker/transport.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <stdexcept>

namespace velk {
namespace {

// Rounds up, so that the last fraction of a millisecond is waited for and not spun through.
int poll_timeout(Clock::duration remaining) {
    // The cast truncates, so 2.3 ms becomes 2 and then 3.
    const auto whole = std::chrono::duration_cast<std::chrono::milliseconds>(remaining).count();
    return static_cast<int>(std::min<int64_t>(whole + 1, INT_MAX));
}

void await_readable(int socket, Deadline deadline, const TransportTexts& texts) {
    for (auto now = Clock::now(); now < deadline; now = Clock::now()) {
        pollfd watched{.fd = socket, .events = POLLIN | POLLHUP, .revents = 0};
        const int ready = poll(&watched, 1, poll_timeout(deadline - now));
        // Hang-up and error conditions also count as ready; the `recv` that follows reports them.
        if (ready > 0) return;
        if (ready == 0) break;
        // After an interruption the loop recomputes the time left, so signals cannot extend the
        // deadline.
        if (errno != EINTR) throw std::runtime_error(texts.poll_failed);
    }
    throw std::runtime_error(texts.timed_out);
}

}  // namespace

void send_all(int socket, ByteView data, const TransportTexts& texts) {
    while (!data.empty()) {
        const ssize_t sent = send(socket, data.data(), data.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno != EINTR) throw std::runtime_error(texts.send_failed);
        if (sent > 0) data = data.subspan(sent);
    }
}

void recv_exact(int socket, std::span<uint8_t> buffer, Deadline deadline,
                const TransportTexts& texts) {
    // One deadline covers the whole buffer and does not restart with each chunk.
    while (!buffer.empty()) {
        await_readable(socket, deadline, texts);
        const ssize_t received = recv(socket, buffer.data(), buffer.size(), 0);
        if (received == 0) throw std::runtime_error(texts.end_of_stream);
        if (received < 0 && errno != EINTR) throw std::runtime_error(texts.receive_failed);
        if (received > 0) buffer = buffer.subspan(received);
    }
}

}  // namespace velk
