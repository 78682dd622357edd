import time

import pytest
from velk_native._gorvath import empty_runtime_has_active_bearers, read_rlc_snapshot

from support import BytesSubclass, raises, refused_by_binding, short_id

KEYS = """
    txpdu_pkts txpdu_bytes txpdu_wt_ms txpdu_dd_pkts txpdu_dd_bytes txpdu_retx_pkts
    txpdu_retx_bytes txpdu_segmented txpdu_status_pkts txpdu_status_bytes txbuf_occ_bytes
    txbuf_occ_pkts rxpdu_pkts rxpdu_bytes rxpdu_dup_pkts rxpdu_dup_bytes rxpdu_dd_pkts
    rxpdu_dd_bytes rxpdu_ow_pkts rxpdu_ow_bytes rxpdu_status_pkts rxpdu_status_bytes
    rxbuf_occ_bytes rxbuf_occ_pkts txsdu_pkts txsdu_bytes txsdu_avg_time_to_tx txsdu_wt_us
    rxsdu_pkts rxsdu_bytes rxsdu_dd_pkts rxsdu_dd_bytes rnti mode rbid timestamp_us
"""


def test_a_row_has_its_keys_in_order_and_the_time_of_the_call():
    before = time.time_ns() // 1000
    row = read_rlc_snapshot(1, 1, b"queued")
    after = time.time_ns() // 1000 + 1
    assert list(row) == KEYS.split()
    assert [key for key in row if type(row[key]) is not int] == ["txsdu_avg_time_to_tx"]
    assert before <= row["timestamp_us"] <= after
    assert row["txsdu_wt_us"] <= after - before


@pytest.mark.parametrize(
    ("arguments", "moved"),
    [
        ({"drain_tx": True}, {}),
        ({"tx_sdu": bytes(100)}, {"rxsdu_pkts": 1, "rxsdu_bytes": 100, "txbuf_occ_bytes": 100}),
        (
            {"tx_sdu": bytes(16000), "drain_tx": True},
            {"rxsdu_pkts": 1, "rxsdu_bytes": 16000, "txpdu_pkts": 1, "txpdu_bytes": 16000},
        ),
        (
            {"rx_pdu": bytes(16000)},
            {"rxpdu_pkts": 1, "rxpdu_bytes": 16000, "txsdu_pkts": 1, "txsdu_bytes": 16000},
        ),
        (
            {"tx_sdu": bytes(3), "drain_tx": True, "rx_pdu": bytes(5)},
            {"rxsdu_pkts": 1, "rxsdu_bytes": 3, "txpdu_pkts": 1, "txpdu_bytes": 3}
            | {"rxpdu_pkts": 1, "rxpdu_bytes": 5, "txsdu_pkts": 1, "txsdu_bytes": 5},
        ),
    ],
)
def test_each_input_moves_its_own_counters_and_none_carries_over(arguments, moved):
    for rb_id in range(1, 6):
        row = read_rlc_snapshot(65535, rb_id, **arguments)
        del row["timestamp_us"]
        if row["txbuf_occ_bytes"]:
            del row["txsdu_wt_us"]
        set_values = {key: value for key, value in row.items() if value}
        assert set_values == {**moved, "rnti": 65535, "mode": 2, "rbid": rb_id}


@pytest.mark.parametrize(
    ("arguments", "error"),
    [
        ((True, 0, 0, False, 0), TypeError("rnti must be an exact built-in int")),
        ((-1, 0, 0, False, 0), ValueError("rnti is outside the supported range")),
        ((2**64, 0, 0, False, 0), ValueError("rnti is outside the supported range")),
        ((2**64 - 1, 0, 0, False, 0), ValueError("rnti must be between 1 and 65535")),
        ((0, 0, 0, False, 0), ValueError("rnti must be between 1 and 65535")),
        ((1, 6, 0, False, 0), ValueError("rb_id must be between 1 and 5")),
        ((1, 5, BytesSubclass(), False, 0), TypeError("tx_sdu must be exact bytes")),
        ((1, 5, bytes(16001), False, 0), ValueError("tx_sdu must contain at most 16000 bytes")),
        ((1, 5, b"", False, bytes(16001)), ValueError("rx_pdu must contain at most 16000 bytes")),
    ],
    ids=short_id,
)
def test_arguments_are_checked_in_order(arguments, error):
    with raises(error):
        read_rlc_snapshot(*arguments)


@pytest.mark.parametrize("arguments", [{"drain_tx": 1}, {"tx_sdu": None}])
def test_the_binding_refuses_none_and_a_drain_that_is_no_bool(arguments):
    with refused_by_binding():
        read_rlc_snapshot(1, 1, **arguments)


def test_an_empty_runtime_has_no_bearers():
    assert empty_runtime_has_active_bearers() is False
