// The stand-in behind _dovrika. It keeps queues and counts, and decodes nothing: a step sends the
// oldest uplink data and hands every reception back as an RRC SDU.

#include <deque>
#include <optional>
#include <utility>

#include "serve.h"
#include "worker/ue_protocol.h"

namespace velk::stand_in {
namespace {

using enum UeMacSegmentKind;
using enum UeMacStatus;

constexpr size_t max_queued_uplink = 64;
constexpr size_t max_rrc_sdus = max_response_segments - 4;

class Ue {
public:
    void operator()(const Request& request, Payload& response) {
        using Kind = UeMacRequestKind;
        if (request.kind != Kind::OPEN && !physical_cell_id) throw Refusal{CLOSED};
        switch (request.kind.as<Kind>()) {
            case Kind::ENQUEUE_SRB0: return enqueue_srb0(request);
            case Kind::ENQUEUE_UPLINK: return enqueue_uplink(request);
            case Kind::TEST_CRASH: crash();
            case Kind::OPEN: open(request); break;
            case Kind::CONFIGURE: configure(request); break;
            case Kind::BEGIN_RANDOM_ACCESS: begin_random_access(request); break;
            case Kind::STEP: step(request, response); break;
            case Kind::RESET: reset(request); break;
            case Kind::SNAPSHOT: break;
            default: throw Refusal{PROTOCOL_ERROR};
        }
        response.append_segment(SNAPSHOT, snapshot());
    }

private:
    std::array<uint8_t, 16> snapshot() const {
        return big_endian<uint16_t, uint16_t, uint8_t, uint8_t, uint16_t, uint32_t, uint32_t>(
            *physical_cell_id, configurations, in_random_access, last_reset_cause, srb0.size(),
            uplink.size(), slots_run);
    }

    void open(const Request& request) {
        if (physical_cell_id) throw Refusal{PROTOCOL_ERROR};
        physical_cell_id = read_u16_be(request.required(PARAMETERS, 16), 4);
    }

    void configure(const Request& request) {
        request.required(SERVING_CELL_COMMON);
        request.required(CELL_GROUP);
        ++configurations;
    }

    void enqueue_srb0(const Request& request) { srb0 = copy_of(request.required(SRB0_PAYLOAD)); }

    void enqueue_uplink(const Request& request) {
        if (uplink.size() == max_queued_uplink) throw Refusal{CAPACITY_EXCEEDED};
        uplink.push_back(copy_of(request.required(UPLINK_DATA, 2)));
    }

    void begin_random_access(const Request& request) {
        request.required(RANDOM_ACCESS_CAUSE);
        in_random_access = true;
    }

    void reset(const Request& request) {
        last_reset_cause = request.required(RESET_CAUSE)[0];
        in_random_access = false;
        srb0.clear();
        uplink.clear();
    }

    void step(const Request& request, Payload& response) {
        const auto dcis = count_segments(request.segments, DCI);
        const auto receives = count_segments(request.segments, RECEIVE);
        response.append_segment(DOWNLINK, request.required(PARAMETERS, 4),
                                big_endian<uint8_t, uint8_t>(dcis, receives));

        response.append_segment(UPLINK, uplink.empty() ? ByteView() : uplink.front());
        if (!uplink.empty()) uplink.pop_front();

        if (in_random_access && !srb0.empty()) {
            response.append_segment(MSG3, std::exchange(srb0, {}));
            in_random_access = false;
        }
        deliver_receptions(request, response);
        ++slots_run;
    }

    // A request may carry more receptions than a response has segments left. The rest are dropped.
    static void deliver_receptions(const Request& request, Payload& response) {
        size_t delivered = 0;
        for (const auto& [kind, bytes] : request.segments) {
            if (kind != RECEIVE) continue;
            if (bytes.size() <= ReceiveRecord::head_size) throw Refusal{REJECTED};
            if (++delivered > max_rrc_sdus) return;
            response.append_segment(RRC_SDU, ByteView(bytes).subspan(ReceiveRecord::head_size));
        }
    }

    std::optional<uint16_t> physical_cell_id;  // Set by OPEN.
    uint16_t configurations = 0;
    bool in_random_access = false;
    uint8_t last_reset_cause = 0;
    Bytes srb0;
    std::deque<Bytes> uplink;
    uint32_t slots_run = 0;
};

}  // namespace
}  // namespace velk::stand_in

int main() {
    return velk::stand_in::serve(velk::ue_profile, velk::stand_in::Ue());
}
