#pragma once

#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <exception>
#include <string>
#include <system_error>

#include "worker/worker_client.h"

namespace velk {

inline constexpr Timeout patience = std::chrono::seconds(60);

// A worker record whose far end the test holds. The record names the test's own process, which is
// no child of itself: a signal that goes astray ends the test run.
class Peer {
public:
    explicit Peer(const WorkerProtocolProfile& profile, uint32_t first_sequence = 1)
        : Peer(profile, first_sequence, connected_pair()) {}

    void send(ByteView bytes) { send_all(socket.get(), bytes, profile.transport); }

    void acknowledge(uint32_t sequence) {
        send(FrameHeader{profile.magic, protocol_version, status_ok, sequence, 0}.encode());
    }

    FrameHeader read_header() {
        FrameHeader::Encoded encoded;
        recv_exact(socket.get(), encoded, Clock::now() + patience, profile.transport);
        return FrameHeader::decode(encoded);
    }

    const WorkerProtocolProfile& profile;
    Descriptor socket;
    WorkerProcess worker;

private:
    Peer(const WorkerProtocolProfile& profile, uint32_t first_sequence, std::array<int, 2> ends)
        : profile(profile),
          socket(ends[0]),
          worker(profile, {getpid(), Descriptor(ends[1])}, first_sequence) {}

    static std::array<int, 2> connected_pair() {
        std::array<int, 2> ends;
        if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends.data()) != 0) {
            throw std::system_error(errno, std::generic_category());
        }
        return ends;
    }
};

// The text of the `Exception` that `call()` throws; empty when it returns.
template <class Exception = std::runtime_error>
std::string failure_of(auto call) {
    try {
        call();
    } catch (const Exception& failure) {
        return failure.what();
    }
    return {};
}

}  // namespace velk
