// The stand-in behind _brackwin. It hands out and checks tokens, and ignores the decisions.

#include <algorithm>
#include <optional>
#include <random>
#include <utility>

#include "gnb_cell.h"
#include "serve.h"

namespace velk::stand_in {
namespace {

using enum GnbMacSegmentKind;
using enum GnbMacStatus;

class OpenGnb {
public:
    void operator()(const Request& request, Payload& response) {
        using Kind = GnbMacRequestKind;
        switch (request.kind.as<Kind>()) {
            case Kind::PREPARE: return prepare(request, response);
            case Kind::COMMIT: return commit(request, response);
            case Kind::TEST_FAIL_NEXT_OPEN_CHILD: return plan_failure(request);
            default: return cell.handle(request, response);
        }
    }

private:
    // The next PREPARE or COMMIT is answered with the status of that number.
    void plan_failure(const Request& request) {
        planned_status = Code(request.required(PARAMETERS)[0]);
    }

    void fail_if_planned() {
        if (planned_status != OK) throw Refusal{std::exchange(planned_status, OK)};
    }

    std::array<uint8_t, token_size> latest_token() const {
        return big_endian(token_prefix, slots_prepared);
    }

    bool is_ours(ByteView token) const {
        return std::ranges::equal(token.first<sizeof token_prefix>(), big_endian(token_prefix));
    }

    void prepare(const Request& request, Payload& response) {
        fail_if_planned();
        if (prepared) throw Refusal{SLOT_ALREADY_PREPARED};
        prepared = cell.read_slot(request);
        ++slots_prepared;
        response.append_segment(TOKEN, latest_token());
        cell.observe(*prepared, response);
    }

    void commit(const Request& request, Payload& response) {
        fail_if_planned();
        const ByteView token = request.required(TOKEN, token_size);
        request.required(DECISION);
        if (!prepared) throw Refusal{is_ours(token) ? STALE_TOKEN : NO_SLOT_PREPARED};
        if (!std::ranges::equal(token, latest_token())) throw Refusal{STALE_TOKEN};
        cell.run(*prepared, response);
        prepared.reset();
    }

    static uint64_t random_prefix() {
        std::random_device device;
        return std::uniform_int_distribution<uint64_t>()(device);
    }

    GnbCell cell{GnbMacRequestKind::OPEN_TRANSACTIONAL};
    const uint64_t token_prefix = random_prefix();  // Tells this session's tokens from another's.
    uint64_t slots_prepared = 0;
    std::optional<GnbCell::Slot> prepared;
    Code planned_status = OK;
};

}  // namespace
}  // namespace velk::stand_in

int main() {
    return velk::stand_in::serve(velk::open_gnb_profile, velk::stand_in::OpenGnb());
}
