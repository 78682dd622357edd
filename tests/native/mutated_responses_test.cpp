// Feeds damaged responses through a real socket to the real exchange, parser and shape rules.

#include <gtest/gtest.h>

#include <random>
#include <set>

#include "peer.h"
#include "worker/gnb_protocol.h"
#include "worker/ue_protocol.h"

namespace velk {
namespace {

constexpr int rounds_per_family = 50'000;
constexpr const char* accepted = "accepted";
constexpr const char* wrong_shape = "wrong shape";

// A well-formed response and the request that it answers. Damage is done to a copy, so each round
// starts from sound data.
struct Sample {
    Code request;
    Segments response;
};

// Both families are encoded with the settings of `ue_profile`, here and when a result is compared
// with what was sent, so the gNB tests depend on the two encodings agreeing.
Bytes payload_of(const Segments& segments) {
    Payload payload(ue_profile.payload);
    for (const auto& [kind, bytes] : segments) payload.append_segment(kind, bytes);
    return copy_of(payload);
}

// Draws its choices from one generator with a fixed seed, so a failing round number can be reached
// again by running the test anew. Adding or reordering draws changes the damage in the rounds that
// follow.
class Mutator {
public:
    // `limit` must not be 0, which is why both `damage` functions deal with empty input before
    // they choose an element.
    size_t below(size_t limit) { return random() % limit; }

    // Keeps the framing sound, so that the damage reaches the shape rules.
    void damage(Segments& segments) {
        if (segments.empty()) return segments.push_back({Code(below(42)), {}});
        const auto chosen = segments.begin() + below(segments.size());
        switch (below(5)) {
            case 0: segments.erase(chosen); break;
            // The copy is needed because the value for a repeated insert must not refer into the
            // container that is growing.
            case 1: segments.insert(segments.end(), 1 + below(64), Segment(*chosen)); break;
            case 2: chosen->kind = Code(below(42)); break;
            // The new length runs from 0 to nine bytes more than the old one, so a segment can
            // shrink, grow or stay as it was.
            case 3: chosen->bytes.resize(below(chosen->bytes.size() + 10)); break;
            case 4: std::iter_swap(chosen, segments.begin()); break;
        }
    }

    void damage(Bytes& bytes) {
        if (bytes.empty() || below(4) == 0) return bytes.resize(below(bytes.size() + 10));
        // Half of the new values are below 12, so that small kinds, counts and lengths turn up far
        // more often than they would among 256 values.
        bytes[below(bytes.size())] = below(2) ? below(12) : below(256);
    }

    // Damages `part` one time in `odds`, and then perhaps again.
    void maybe_damage(auto& part, size_t odds) {
        while (below(odds) == 0) damage(part);
    }

private:
    std::mt19937 random{1};
};

Bytes mutated_frame(Mutator& mutator, uint32_t magic, Segments segments) {
    // Damage comes in three stages: to the segments, to the encoded payload and to the finished
    // frame.
    mutator.maybe_damage(segments, 2);
    Bytes payload = payload_of(segments);
    mutator.maybe_damage(payload, 2);
    // Seven frames in eight carry status 0, so that most get past the status check. The others
    // draw from 0 to 11 and may still get 0.
    const Code status(mutator.below(8) == 0 ? mutator.below(12) : 0);
    // The size is taken after the payload was damaged, so header and payload agree unless the last
    // stage breaks them. The sequence is 1 to match the first one that `Peer` expects by default.
    const auto header = FrameHeader{magic, 1, status, 1, uint32_t(payload.size())}.encode();
    payload.insert(payload.begin(), header.begin(), header.end());
    mutator.maybe_damage(payload, 4);
    return payload;
}

// What became of the responses: `accepted`, `wrong_shape` or the text of an error.
std::set<std::string> outcomes(const WorkerProtocolProfile& profile,
                               const std::vector<Sample>& samples) {
    Mutator mutator;
    std::set<std::string> seen;
    for (int round = 0; round < rounds_per_family && !testing::Test::HasFailure(); ++round) {
        const auto& [request, good_response] = samples[mutator.below(samples.size())];
        const Bytes frame = mutated_frame(mutator, profile.magic, good_response);
        Peer peer(profile);
        peer.send(frame);
        // The end of the stream makes a frame that was cut short fail at once; otherwise the
        // exchange would wait for the missing bytes until `patience` ran out.
        shutdown(peer.socket.get(), SHUT_WR);
        try {
            const Segments response = peer.worker.transact(request, {}, patience);
            // The size is read back from the frame, at byte 12, because the last stage may have
            // changed it. Bytes beyond that size are no part of the response.
            const ByteView sent =
                ByteView(frame).subspan(frame_header_size, read_u32_be(frame, 12));
            EXPECT_TRUE(std::ranges::equal(payload_of(response), sent)) << "round " << round;
            // With a `check_response` in the profile, a response that comes back counts as
            // accepted. Without one the shape rule is applied here, so `wrong_shape` can come from
            // such a profile alone.
            const bool valid = profile.check_response != nullptr ||
                               response_shape_valid(request.as<GnbMacRequestKind>(), response);
            seen.insert(valid ? accepted : wrong_shape);
        } catch (const std::exception& failure) {
            seen.insert(failure.what());
        }
    }
    return seen;
}

std::set<std::string> with_status_texts(const WorkerProtocolProfile& profile,
                                        std::set<std::string> texts) {
    // Each status rule adds its message to the expected set, so a new rule must also be reached by
    // a status that `mutated_frame` can draw.
    for (const StatusRule& rule : profile.status_rules) texts.insert(rule.message);
    return texts;
}

// The sets must be equal: nothing unstated may happen, and everything stated must be reached.

TEST(MutatedResponses, OfTheGnbFamilyEndInAResultOrAStatedError) {
    using enum GnbMacSegmentKind;
    using Request = GnbMacRequestKind;
    // These are 50 bytes: 26, and then three times eight. Bytes 24 and 25 hold 1 and 2, which add
    // up to the three.
    Bytes configuration(26 + 8 * 3);
    configuration[24] = 1;
    configuration[25] = 2;
    const Segments step{
        {SUMMARY, Bytes(56)},      {DOWNLINK_REQUEST, {1}},
        {TRANSMIT_REQUEST, {1}},   {UPLINK_REQUEST, {1}},
        {UPLINK_DCI_REQUEST, {1}}, {UPLINK_SDU, {0, 1, 4, 0, 0, 0, 0, 2, 7, 7}},
    };
    const std::vector<Sample> samples{
        {Request::OPEN, {{CONFIGURATION, configuration}}},
        {Request::ADD_UE, {{SUMMARY, Bytes(16)}}},
        {Request::UE_SNAPSHOT, {{UE_SNAPSHOT, Bytes(6)}}},
        {Request::REMOVE_UE, {}},
        {Request::PREPARE, {{TOKEN, Bytes(16)}, {OBSERVATION, Bytes(32)}}},
        {Request::STEP, step},
        {Request::COMMIT, step},
    };
    const std::set<std::string> stated{
        accepted,
        wrong_shape,
        "native gNB MAC session worker exited without a complete response",
        "native gNB MAC session protocol mismatch",
        "native gNB MAC session returned an oversized response",
        "native gNB MAC response is truncated",
        "native gNB MAC response is malformed",
    };
    EXPECT_EQ(outcomes(open_gnb_profile, samples), with_status_texts(open_gnb_profile, stated));
}

TEST(MutatedResponses, OfTheUeFamilyEndInAResultOrAStatedError) {
    using enum UeMacSegmentKind;
    using Request = UeMacRequestKind;
    // An empty segment can belong to a good response, as DOWNLINK and MSG3 do here, and so can
    // having no segments at all.
    const std::vector<Sample> samples{
        {Request::OPEN, {{SNAPSHOT, Bytes(16)}}},
        {Request::ENQUEUE_SRB0, {}},
        {Request::STEP,
         {{SNAPSHOT, {1}}, {DOWNLINK, {}}, {UPLINK, {1}}, {MSG3, {}}, {RRC_SDU, {1}}}},
    };
    // There is no `wrong_shape` here: a wrong number of segments shows up as one of the two
    // cardinality errors.
    const std::set<std::string> stated{
        accepted,
        "native UE MAC worker exited unexpectedly",
        "native UE MAC worker protocol mismatch",
        "native UE MAC worker returned an oversized response",
        "native UE MAC worker returned malformed segments",
        "native UE MAC worker returned an unknown segment",
        "native UE MAC worker returned invalid snapshot cardinality",
        "native UE MAC worker returned invalid step cardinality",
    };
    EXPECT_EQ(outcomes(ue_profile, samples), with_status_texts(ue_profile, stated));
}

}  // namespace
}  // namespace velk
