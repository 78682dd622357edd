import gc
from collections import Counter
from contextlib import contextmanager
from types import MappingProxyType, SimpleNamespace

import pytest
from velk_native._tessaly import ParamRequest, ParamResponse, _native_call_counts

from support import IntSubclass, raises, refused_by_binding, short_id

GROUPS = {
    "cell": "release_capability phy_state skip_blank_dl_config skip_blank_ul_config",
    "carrier": """
        cyclic_prefix supported_subcarrier_spacings_dl supported_bandwidth_dl
        supported_subcarrier_spacings_ul supported_bandwidth_ul
    """,
    "pdcch": """
        cce_mapping_type coreset_outside_first_3_of_ofdm_syms_of_slot
        coreset_precoder_granularity_coreset pdcch_mu_mimo pdcch_precoder_cycling
        max_pdcch_per_slot
    """,
    "pucch": "pucch_formats max_pucchs_per_slot",
    "pdsch": """
        pdsch_mapping_type pdsch_allocation_types pdsch_vrb_to_prb_mapping pdsch_cbg
        pdsch_dmrs_config_types pdsch_dmrs_max_length pdsch_dmrs_additional_pos
        max_pdsch_tbs_per_slot max_number_mimo_layers_pdsch supported_max_modulation_order_dl
        max_mu_mimo_users_dl pdsch_data_in_dmrs_symbols premption_support pdsch_non_slot_support
    """,
    "pusch": """
        uci_mux_ulsch_in_pusch uci_only_pusch pusch_frequency_hopping pusch_dmrs_config_types
        pusch_dmrs_max_len pusch_dmrs_additional_pos pusch_cbg pusch_mapping_type
        pusch_allocation_types pusch_vrb_to_prb_mapping pusch_max_ptrs_ports
        max_pduschs_tbs_per_slot max_number_mimo_layers_non_cb_pusch supported_modulation_order_ul
        max_mu_mimo_users_ul dfts_ofdm_support pusch_aggregation_factor
    """,
    "prach": """
        prach_long_formats prach_short_formats prach_restricted_sets
        max_prach_fd_occasions_in_a_slot
    """,
    "measurement": "rssi_measurement_support",
}
KEYS = [f"{group}.{name}" for group, names in GROUPS.items() for name in names.split()]
WIDE_KEYS = {
    "cell.release_capability",
    "cell.phy_state",
    "carrier.supported_subcarrier_spacings_dl",
    "carrier.supported_bandwidth_dl",
    "carrier.supported_bandwidth_ul",
}
CLOSED = RuntimeError("PARAM.request is closed")


@contextmanager
def counting(copy=0, free=0, eq_request=0, eq_response=0):
    gc.collect()  # A request that an earlier test left in a cycle must not be counted here.
    before = _native_call_counts()
    yield
    assert [(key, count - before[key]) for key, count in _native_call_counts().items()] == [
        ("copy_param_request", copy),
        ("free_param_request", free),
        ("eq_param_request", eq_request),
        ("eq_param_response", eq_response),
    ]


def response(values=None, reports=(), message_length=0, error_code=0):
    return ParamResponse(message_length, error_code, values or {}, reports)


def test_a_clone_is_equal_and_lives_on_its_own():
    request = ParamRequest(2**32 - 1)
    with counting(copy=1, eq_request=1, free=1):
        clone = request.clone()
        assert clone.native_equal(request)
        request.close()
        request.close()
    assert (request.closed, clone.closed) == (True, False)
    assert (clone.message_id, clone.message_length) == (0, 2**32 - 1)
    assert clone.vendor_extension_tag is None
    with counting(free=1):
        del request, clone


@pytest.mark.parametrize("tag", [0xF001, 0xF002])
def test_a_vendor_extension_is_neither_compared_nor_cloned(tag):
    request = ParamRequest(5, tag)
    assert request.vendor_extension_tag == tag
    assert request.native_equal(ParamRequest(5))
    assert not request.native_equal(ParamRequest(6, tag))
    message = "the pinned PARAM.request copy cannot safely preserve a vendor extension"
    with counting(), raises(ValueError(message)):
        request.clone()


def test_a_refused_request_call_counts_nothing():
    closed, other = ParamRequest(0, 0xF001), ParamRequest()
    closed.close()
    with counting():
        for name in ("message_id", "message_length", "vendor_extension_tag"):
            with raises(CLOSED):
                getattr(closed, name)
        for use in (lambda: closed.native_equal(other), lambda: other.native_equal(closed)):
            with raises(CLOSED):
                use()
        with raises(CLOSED):
            closed.clone()
        for tag in (0, True, 0xF003):
            with raises(ValueError("vendor_extension_tag must be 0xF001, 0xF002, or None")):
                ParamRequest(0, tag)
        with refused_by_binding():
            other.native_equal(None)


class OnlyInt:
    def __int__(self):
        return 12


@pytest.mark.parametrize("twelve", [IntSubclass(12), OnlyInt(), "12", b"12"], ids=short_id)
def test_whatever_int_accepts_is_an_integer(twelve):
    """This is what the pin on nanobind's version protects."""
    assert ParamRequest(twelve).message_length == 12
    made = ParamResponse(0, twelve, MappingProxyType({KEYS[0]: twelve}), ([twelve, twelve],))
    assert (made.error_code, made.values) == (12, {KEYS[0]: 12})
    assert made.config_tlvs_to_report == [(12, 12)]


class Fickle:
    """A sequence with the same item at every index, and another length each time it's asked."""

    def __init__(self, *lengths, item=(1, 2)):
        self.lengths, self.item = iter(lengths), item

    def __len__(self):
        return next(self.lengths)

    def __getitem__(self, index):
        if self.item is None:
            raise IndexError(index)
        return self.item


@pytest.mark.parametrize("length", [0, 2])
def test_a_report_list_is_as_long_as_it_first_says(length):
    assert response(reports=Fickle(length, 2**61)).config_tlvs_to_report == [(1, 2)] * length


@pytest.mark.parametrize(
    "arguments",
    [
        (1.0, 0, {}, []),
        (-1, 0, {}, []),
        (2**32, 0, {}, []),
        (0, 256, {}, []),
        (0, 0, {b"cell.phy_state": 1}, []),
        (0, 0, {"unknown": 2**32}, []),
        (0, 0, [("cell.phy_state", 1)], []),
        (0, 0, SimpleNamespace(items=lambda: [1]), []),
        (0, 0, SimpleNamespace(items=lambda: [("cell.phy_state",)]), []),
        (0, 0, {}, [(65536, 1)]),
        (0, 0, {}, [(1, 256)]),
        (0, 0, {}, [(1, 2, 3)]),
        (0, 0, {}, b""),
        (0, 0, {}, ""),
        (0, 0, {}, Counter()),
        (0, 0, {}, range(2**61)),
        (0, 0, {}, Fickle(2**61)),
        (0, 0, {}, Fickle(-1, 2**61)),
        (0, 0, {}, Fickle(1, item=None)),
    ],
)
def test_the_binding_refuses_what_it_cannot_convert(arguments):
    with refused_by_binding():
        ParamResponse(*arguments)


def test_a_full_response_reads_back_as_it_was_given():
    values = {key: number + 60000 * (key in WIDE_KEYS) for number, key in enumerate(KEYS)}
    reports = [(0, 1), (65535, 255), *[(2, 3)] * 199]
    full = response(values, reports, 2**32 - 1, 255)
    assert (full.message_id, full.message_length, full.error_code) == (1, 2**32 - 1, 255)
    assert (full.num_tlv, response().num_tlv) == (255, 1)
    assert list(full.values.items()) == sorted(values.items())
    assert full.config_tlvs_to_report == reports
    with counting(eq_response=1):
        assert full.native_equal(response(dict(reversed(values.items())), reports, 2**32 - 1, 255))


def test_each_field_has_its_width_and_decides_equality():
    zeros = dict.fromkeys(KEYS, 0)
    for key in KEYS:
        bits = 16 if key in WIDE_KEYS else 8
        with raises(ValueError(f"{key} value exceeds uint{bits}")):
            response({key: 2**bits})
        assert not response(zeros).native_equal(response(zeros | {key: 2 ** (bits - 1)}))


@pytest.mark.parametrize(
    "difference",
    [
        {"message_length": 1},
        {"error_code": 1},
        {"values": {"cell.skip_blank_dl_config": 0}},
        {"reports": [(3, 4), (1, 2)]},
        {"reports": [(1, 2), (3, 5)]},
        {"reports": [(1, 2), (5, 4)]},
        {"values": {}, "reports": [(1, 2), (3, 4), (0, 0)]},
    ],
)
def test_any_other_difference_makes_responses_unequal(difference):
    base = {"values": {"cell.phy_state": 0}, "reports": [(1, 2), (3, 4)]}
    left, right = response(**base), response(**base | difference)
    assert not left.native_equal(right)
    assert not right.native_equal(left)


@pytest.mark.parametrize(
    ("values", "reports", "message"),
    [
        (
            {"unknown": 0},
            [(0, 0)] * 254,
            "fixed TLVs, report-count TLV, and report-list TLVs exceed PARAM.response num_tlv",
        ),
        (
            {"cell.phy_state": 65536, "Cell.phy_state": 0},
            [],
            "unknown PARAM.response field: Cell.phy_state",
        ),
        (
            {"cell.phy_state": 65536, "carrier.cyclic_prefix": 65536, "unknown": 0},
            [],
            "carrier.cyclic_prefix value exceeds uint8",
        ),
    ],
    ids=short_id,
)
def test_the_size_is_checked_first_and_then_the_keys_in_ascending_order(values, reports, message):
    with raises(ValueError(message)):
        response(values, reports)
