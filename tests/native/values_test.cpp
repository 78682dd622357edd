#include <gtest/gtest.h>
#include <unistd.h>

#include <bit>
#include <cstring>
#include <string>

#include "faults.h"
#include "values/p5_operations.h"
#include "values/param_response.h"
#include "values/param_schema.h"
#include "values/xnap_equality.h"

namespace velk {
namespace {

using RecordBytes = std::array<uint8_t, sizeof(ParamResponseMessage)>;

TEST(ParamResponse, EachFieldLiesWhereItsTagSays) {
    int expected_tag = 0;
    for (const auto& [tag, key, width] : param_schema) {
        expected_tag += expected_tag == 4 ? 2 : 1;
        ASSERT_EQ(tag, expected_tag);
        const bool wide = width == Width::uint16;
        const TessalyParamResponse response(0x04030201, 9,
                                            {{std::string(key), wide ? 0xBBAA : 0xAA}}, {});

        RecordBytes expected{0, 0, 1, 0, 1, 2, 3, 4, 0, 0, 0, 0, 9, 2};
        std::ranges::copy(std::array{5, 0, 2}, &expected[48]);
        std::ranges::copy(std::array{expected_tag, 0, wide ? 2 : 1, 0, 0xAA, wide ? 0xBB : 0},
                          &expected[tag < 5 ? 24 + 6 * (tag - 1) : 64 + 6 * (tag - 6)]);
        EXPECT_EQ(std::bit_cast<RecordBytes>(response.record()), expected) << key;
    }
}

TEST(ParamResponse, LengthsPaddingAndReservedBytesAreNotCompared) {
    const TessalyParamResponse response(0, 0, {}, {{7, 8}});
    EXPECT_EQ(response.record().report_list->length, 1);

    ParamResponseMessage other = response.record();
    const Uint8Tlv entry{.tag = 7, .length = 9, .value = 8, .padding = 9};
    other.report_list = &entry;
    other.report_count.length = other.reserved_14[0] = other.padding[0] = 9;
    other.trailing_fields[0] = std::bit_cast<FieldTlv>(Uint8Tlv{0, 9, 0, 9});
    EXPECT_TRUE(eq_param_response(response.record(), other));
    ++other.message_id;
    EXPECT_FALSE(eq_param_response(response.record(), other));
}

ParamRequestMessage request_with(VendorExtensionTlv* extension) {
    return {{1, 1}, 2, 3, {4}, extension};
}

TEST(ParamRequest, ACopyOwnsItsExtensionOrHasNone) {
    VendorExtensionTlv extension{0xF002, 4, 0xCAFE};
    const ParamRequestMessage source = request_with(&extension);
    const int resources = live_resources;

    ParamRequestMessage copy{};
    copy_param_request(source, copy);
    EXPECT_TRUE(eq_param_request(source, copy));
    EXPECT_EQ(copy.reserved_0[0] + copy.reserved_8[0], 0);
    ASSERT_EQ(live_resources, resources + 1);
    EXPECT_EQ(std::memcmp(copy.vendor_extension, &extension, sizeof extension), 0);
    free_param_request(copy);
    EXPECT_EQ(live_resources, resources);

    const Fault no_memory("calloc");
    copy_param_request(source, copy);
    EXPECT_EQ(copy.vendor_extension, nullptr);
    ++copy.message_id;
    EXPECT_FALSE(eq_param_request(source, copy));
}

// The trace level is read once in a process, so each case needs a process of its own.
[[noreturn]] void copy_two_unknown_extensions(const char* setting) {
    setting ? setenv("NFAPI_TRACE_LEVEL", setting, 1) : unsetenv("NFAPI_TRACE_LEVEL");
    dup2(STDERR_FILENO, STDOUT_FILENO);
    uint32_t values_copied = 0;
    for (const uint16_t tag : {7, 8}) {
        VendorExtensionTlv extension{tag, 4, 1};
        ParamRequestMessage copy{};
        copy_param_request(request_with(&extension), copy);
        values_copied += copy.vendor_extension->value;
        setenv("NFAPI_TRACE_LEVEL", "info", 1);
    }
    _exit(values_copied);
}

TEST(Trace, AnUnknownExtensionIsReportedByTheLevelFirstRead) {
    const auto line = [](std::string letter, std::string text) {
        return "[0-9]+\\.[0-9]{6} \\[" + letter + "\\] [ 0-9]{10}: " + text + "\n";
    };
    const std::string errors =
        line("E", "copy_vendor_extension_value: Unknown Vendor Extension tag 7") +
        line("E", "copy_vendor_extension_value: Unknown Vendor Extension tag 8");
    const std::pair<const char*, std::string> cases[] = {
        {nullptr, errors},
        {"none", line("X", "nfapi_trace_init: NFAPI_TRACE_LEVEL='none'")},
        {"debug", line("D", "nfapi_trace_init: NFAPI_TRACE_LEVEL='debug'") + errors},
        {"None%s", line("E", "nfapi_trace_init: Invalid NFAPI_TRACE_LEVEL='None%s'") + errors},
    };
    for (const auto& [setting, output] : cases) {
        EXPECT_EXIT(copy_two_unknown_extensions(setting), testing::ExitedWithCode(0),
                    "^" + output + "$");
    }
}

TEST(Xnap, ComparesWhatNoConverterLetsThrough) {
    EXPECT_FALSE(xnap_plmn_equal({1, 1, 2}, {1, 1, 3}));
    EXPECT_TRUE(transport_layer_addr_equal({4, {1, 2, 3, 4, 5}}, {4, {1, 2, 3, 4, 6}}));
    EXPECT_FALSE(xnap_ngran_cgi_equal({{}, 0}, {{}, uint64_t{1} << 63}));
}

}  // namespace
}  // namespace velk
