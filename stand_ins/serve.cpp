/*
 * Runs the worker's half of a framed request and response protocol over the standard streams.
 * `serve` reads a header, checks it, reads the payload that it announces, and then either
 * acknowledges a shutdown or hands the parsed segments to the handler. A handler refuses by
 * throwing `Refusal`, often through `Request::required`, and that becomes an answer with its
 * status. A bad header, a cut payload or a runtime error ends the loop with a failing exit status
 * and no answer.
 */
#include "serve.h"

#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <span>
#include <stdexcept>

#include "worker/gnb_protocol.h"
#include "worker/transport.h"
#include "worker/ue_protocol.h"

namespace velk::stand_in {
namespace {

// One constant serves both families, so `required` need not know which one it works for. The
// assertion stops the build if the two values ever part.
constexpr Code rejected = GnbMacStatus::REJECTED;
static_assert(rejected == UeMacStatus::REJECTED);

// False at the end of the stream.
bool receive(std::span<uint8_t> buffer) {
    while (!buffer.empty()) {
        // MSG_WAITALL may still return early, for example after a signal, hence the loop. An empty
        // buffer succeeds without a call.
        const ssize_t received = recv(STDIN_FILENO, buffer.data(), buffer.size(), MSG_WAITALL);
        if (received <= 0) return false;
        buffer = buffer.subspan(received);
    }
    return true;
}

// One send for the whole frame, so that the parent is woken once and not twice.
void respond(const WorkerProtocolProfile& profile, FrameHeader header, Code status,
             ByteView payload) {
    // The rest of the request's header goes back unchanged, its sequence included.
    header.code = status;
    header.payload_size = payload.size();
    Bytes frame(frame_header_size + payload.size());
    std::ranges::copy(payload, std::ranges::copy(header.encode(), frame.begin()).out);
    send_all(STDOUT_FILENO, frame, profile.transport);
}

void answer(const WorkerProtocolProfile& profile, const Handler& handle, const FrameHeader& header,
            ByteView payload) {
    try {
        // The response is complete before it is sent, so a refusal halfway through leaves no
        // partial answer on the stream.
        Payload response(profile.payload);
        handle({header.code, parse_segments(payload, profile.payload)}, response);
        respond(profile, header, status_ok, response);
    } catch (const Refusal& refusal) {
        respond(profile, header, refusal.status, {});
    }
}

}  // namespace

ByteView Request::required(Code segment_kind, size_t min_size) const {
    const auto found = std::ranges::find(segments, segment_kind, &Segment::kind);
    // The size is checked on the first match alone: a later, longer segment of the same kind does
    // not help. With the default minimum of 1, an empty segment is rejected too.
    if (found == segments.end() || found->bytes.size() < min_size) throw Refusal{rejected};
    return found->bytes;
}

int serve(const WorkerProtocolProfile& profile, const Handler& handle) try {
    Bytes payload;
    for (FrameHeader::Encoded encoded; receive(encoded);) {
        const FrameHeader header = FrameHeader::decode(encoded);
        // The size must be checked before the payload buffer is resized to it.
        if (header.magic != profile.magic || header.version != protocol_version ||
            header.payload_size > max_payload_size) {
            return EXIT_FAILURE;
        }
        payload.resize(header.payload_size);
        // The end of the stream is a failure here, but in place of a header it ends the loop with
        // success.
        if (!receive(payload)) return EXIT_FAILURE;
        if (header.code == profile.shutdown_request) {
            respond(profile, header, status_ok, {});
            break;
        }
        answer(profile, handle, header, payload);
    }
    return EXIT_SUCCESS;
} catch (const std::runtime_error&) {
    // The parent is gone, or what it sent were no segments.
    return EXIT_FAILURE;
}

void crash() {
    prctl(PR_SET_DUMPABLE, 0);
    std::abort();
}

}  // namespace velk::stand_in
