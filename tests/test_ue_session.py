import pytest
from velk_native._dovrika import _UeMacSession

from sessions import (
    DOVRIKA,
    MAX_PAYLOAD,
    UE_SNAPSHOT,
    UE_STEP,
    assert_open,
    bad_length,
    child_pids,
    only,
    segment,
    too_high,
)
from support import TupleSubclass, raises, refused_by_binding, short_id

pytestmark = only(DOVRIKA)

CELL = segment(1, bytes.fromhex("0001 01 00 0102 0003 0000000405060708"))
DCI = (0x4601, 1, 2, b"\xab\xcd", 16, 3, 4)
CLOSED = RuntimeError("native UE MAC session is closed")
FAILED = RuntimeError("native UE MAC operation failed")
REJECTED = ValueError("native UE MAC rejected the request")


@pytest.mark.parametrize(
    ("arguments", "error"),
    [
        ((True, 1008, 32, 0), TypeError("numerology must be an exact integer")),
        ((5, 1008, 32, 0), too_high("numerology")),
        ((4, -1, 32, 0), ValueError("physical_cell_id must be a non-negative integer")),
        ((4, 1008, 32, 0), too_high("physical_cell_id")),
        ((4, 1007, 32, 0), too_high("ssb_subcarrier_offset")),
        ((4, 1007, 31, 10**11 + 1), too_high("downlink_frequency_hz")),
        ((4, 1007, 31, 49_999_999), ValueError("downlink_frequency_hz must be at least 50000000")),
    ],
    ids=short_id,
)
def test_the_constructor_checks_in_order_before_any_launch(worker_path, arguments, error):
    with raises(error):
        _UeMacSession(*arguments)


@pytest.mark.parametrize(
    ("cell", "last_slot"), [((0, 0, 0, 50_000_000), 9), ((4, 1007, 31, 10**11), 159)]
)
def test_the_numerology_bounds_the_slot(family, cell, last_slot):
    session = _UeMacSession(*cell)
    session.step(1023, last_slot)
    with raises(too_high("slot")):
        session.step(0, last_slot + 1)


def test_requests_match_their_layouts(script, scripted):
    assert script.frames == [script.frame(1, 1, CELL)]
    blobs = segment(2, b"a") + segment(3, b"b")
    slot = segment(1, bytes.fromhex("03ff 0013"))
    dci = segment(6, bytes.fromhex("4601 01 02 0010 0003 0004 abcd"))
    bare_dci = segment(6, bytes.fromhex("0001 00 01 0080 0000 0000") + bytes(16))
    receive = segment(7, bytes.fromhex("02 00 ffff") + bytes(65535))
    indications = ((DCI, (1, 0, 1, bytes(16), 128, 0, 0)), ((2, bytes(65535)),) * 61)
    calls = [
        ("configure", (b"a", b"b", None), 2, blobs, UE_SNAPSHOT),
        ("configure", (b"a", b"b", b"c"), 2, blobs + segment(4, b"c"), UE_SNAPSHOT),
        ("enqueue_srb0", (b"sixsix",), 3, segment(5, b"sixsix"), b""),
        ("enqueue_srb0", (bytes(4096),), 3, segment(5, bytes(4096)), b""),
        ("enqueue_uplink", (32, bytes(65535)), 9, segment(10, b"\x20" + bytes(65535)), b""),
        ("begin_random_access", (0, None), 4, segment(9, b"\0"), UE_SNAPSHOT),
        (
            "begin_random_access",
            (2, 2**32 - 1),
            4,
            segment(9, b"\2") + segment(11, b"\xff" * 4),
            UE_SNAPSHOT,
        ),
        ("step", (1023, 19), 5, slot, UE_STEP),
        ("step", (1023, 19, *indications), 5, slot + dci + bare_dci + receive * 61, UE_STEP),
        ("reset", (5,), 6, segment(8, b"\5"), UE_SNAPSHOT),
        ("snapshot", (), 7, b"", UE_SNAPSHOT),
        ("_test_crash", (), 240, b"", b""),
    ]
    for sequence, (name, arguments, kind, request, response) in enumerate(calls, 2):
        script.reply(response)
        result = getattr(scripted, name)(*arguments)
        assert script.frames[-1] == script.frame(kind, sequence, request)
        snapshot = result["snapshot"] if isinstance(result, dict) else result
        assert snapshot == (b"snapshot" if response else None)


def test_a_result_has_its_five_keys_in_a_fixed_order(script, scripted):
    keys = ["snapshot", "msg3", "downlink", "uplink", "rrc_sdus"]
    sdus = [bytes([number]) for number in range(61)]
    rrc = b"".join(segment(36, sdu) for sdu in sdus)
    for payload, values in [
        (rrc + UE_STEP, [b"snapshot", b"", b"down", b"up", sdus]),
        (segment(35, b"msg3") + UE_STEP, [b"snapshot", b"msg3", b"down", b"up", []]),
    ]:
        script.reply(payload)
        assert list(scripted.step(0, 0).items()) == list(zip(keys, values, strict=True))


def step_with_dci(*fields):
    return "step", (0, 0, (DCI, fields), (None,))


def step_with_receive(*fields):
    return "step", (0, 0, (DCI,), (fields,))


ZERO_FIELD = ValueError("DCI fields must be non-zero where required")
BAD_CCE = ValueError("DCI CCE metadata must be absent or valid")
NOT_A_DCI = TypeError("dcis must contain exact seven-item tuples")
NOT_A_RECEIVE = TypeError("receives must contain exact two-item tuples")
BAD_CALLS = [
    ("configure", (bytearray(1), b""), TypeError("serving_cell_common must be exact bytes")),
    ("configure", (b"", b""), bad_length("serving_cell_common")),
    ("configure", (b"a", bytes(MAX_PAYLOAD + 1), b""), bad_length("cell_group")),
    ("configure", (bytes(MAX_PAYLOAD), b"b", b""), bad_length("capability")),
    ("configure", (bytes(4194296), b"b"), ValueError("UE MAC request is too large")),
    ("enqueue_srb0", (bytes(5),), bad_length("payload")),
    ("enqueue_srb0", (bytes(4097),), bad_length("payload")),
    ("enqueue_uplink", (0, b""), ValueError("logical_channel must be between 1 and 32")),
    ("enqueue_uplink", (33, b""), too_high("logical_channel")),
    ("enqueue_uplink", (1, b""), bad_length("payload")),
    ("enqueue_uplink", (1, bytes(65536)), bad_length("payload")),
    ("begin_random_access", (3, 0), too_high("cause")),
    ("begin_random_access", (0, 0), ValueError("seed must be non-zero")),
    ("begin_random_access", (0, 2**32), too_high("seed")),
    ("reset", (4,), ValueError("reestablishment is a random-access cause")),
    ("reset", (6,), too_high("cause")),
    ("step", (1024, 20, [], []), too_high("frame")),
    ("step", (0, 20, [], []), too_high("slot")),
    ("step", (0, 0, [], []), TypeError("dcis must be an exact tuple")),
    ("step", (0, 0, (0,) * 64, TupleSubclass()), TypeError("receives must be an exact tuple")),
    (
        "step",
        (0, 0, (0,) * 40, (0,) * 24),
        ValueError("dcis and receives may contain at most 63 indications in total"),
    ),
    ("step", (0, 0, (list(DCI),)), NOT_A_DCI),
    (*step_with_dci(*DCI[:6]), NOT_A_DCI),
    (*step_with_dci(*DCI, 0), NOT_A_DCI),
    (*step_with_dci(65536, 2, 3, bytes(17), 9, 136, 137), bad_length("dci.payload")),
    (*step_with_dci(65536, 2, 3, b"", 9, 136, 137), bad_length("dci.payload")),
    (*step_with_dci(65536, 2, 3, b"x", 9, 136, 137), too_high("dci.rnti")),
    (*step_with_dci(0, 2, 3, b"x", 9, 136, 137), too_high("dci.format")),
    (*step_with_dci(0, 1, 3, b"x", 9, 136, 137), too_high("dci.search_space_type")),
    (*step_with_dci(0, 1, 2, b"x", 9, 136, 137), too_high("dci.payload_bits")),
    (*step_with_dci(0, 1, 2, b"x", 8, 136, 137), too_high("dci.cce_index")),
    (*step_with_dci(0, 1, 2, b"x", 8, 135, 137), too_high("dci.cce_count")),
    (*step_with_dci(0, 1, 2, b"x", 8, 1, 0), ZERO_FIELD),
    (*step_with_dci(1, 1, 0, b"x", 8, 135, 136), ZERO_FIELD),
    (*step_with_dci(1, 1, 2, b"x", 0, 0, 0), ZERO_FIELD),
    (*step_with_dci(1, 1, 2, b"x", 8, 1, 0), BAD_CCE),
    (*step_with_dci(1, 1, 2, b"x", 8, 4, 4), BAD_CCE),
    (*step_with_receive(1), NOT_A_RECEIVE),
    (*step_with_receive(1, b"x", 0), NOT_A_RECEIVE),
    (*step_with_receive(3, b""), bad_length("receive.payload")),
    (*step_with_receive(3, bytes(65536)), bad_length("receive.payload")),
    (*step_with_receive(3, b"x"), too_high("receive.kind")),
    (*step_with_receive(0, b"x"), ValueError("rx_kind must be non-zero")),
]


def test_bad_arguments_send_nothing_and_win_over_a_closed_session(family, script, scripted):
    for is_open in (True, False):
        for name, arguments, error in BAD_CALLS:
            with raises(error):
                getattr(scripted, name)(*arguments)
        with refused_by_binding():
            scripted.step(0, 0, None)
        assert_open(family, scripted, is_open)
        scripted._abort()
    for use in (scripted.snapshot, scripted._test_malformed_next_snapshot):
        with raises(CLOSED):
            use()
    with raises(CLOSED):
        scripted.reset(0)
    assert len(script.frames) == 1


@pytest.mark.parametrize(
    ("status", "error", "stays_open"),
    [
        (1, REJECTED, True),
        (2, CLOSED, True),
        (3, ValueError("native UE MAC state was not found"), True),
        (4, ValueError("native UE MAC request exceeds capacity"), True),
        (5, FAILED, False),
        (6, FAILED, False),
        (7, FAILED, True),
    ],
    ids=short_id,
)
def test_each_status_has_its_error_and_any_closes_a_step(family, script, status, error, stays_open):
    for request, is_open in [(family.ask, stays_open), (family.run_slot, False)]:
        session = script.open()
        script.reply(status=status)
        with raises(error):
            request(session)
        assert_open(family, session, is_open)
        session._abort()


@pytest.mark.parametrize(
    ("stepping", "payload", "fault"),
    [
        (False, segment(33), "an unknown segment"),
        (False, b"", "invalid snapshot cardinality"),
        (False, UE_SNAPSHOT * 2, "invalid snapshot cardinality"),
        (True, segment(37), "an unknown segment"),
        (True, segment(33), "invalid snapshot cardinality"),
        (True, UE_SNAPSHOT + segment(33), "invalid step cardinality"),
        (True, UE_STEP + segment(33), "invalid step cardinality"),
        (True, UE_STEP + segment(35) * 2, "invalid step cardinality"),
        (True, UE_STEP + segment(35) + segment(36) * 61, "malformed segments"),
    ],
    ids=short_id,
)
def test_a_wrong_shape_closes_the_session(family, script, scripted, stepping, payload, fault):
    script.reply(payload)
    with raises(RuntimeError(f"native UE MAC worker returned {fault}")):
        scripted.step(0, 0) if stepping else scripted.snapshot()
    assert_open(family, scripted, False)


def test_the_malformed_snapshot_comes_once_without_traffic_and_outlasts_a_reset(script, scripted):
    scripted._test_malformed_next_snapshot()
    script.reply(UE_SNAPSHOT)
    script.reply(UE_SNAPSHOT)
    results = [scripted.reset(1), scripted.snapshot(), scripted.snapshot()]
    assert results == [b"snapshot", b"malformed", b"snapshot"]
    assert len(script.frames) == 3


def test_a_restart_opens_the_new_worker_before_it_ends_the_old(family, script, scripted):
    for payload in (UE_SNAPSHOT, b"", segment(32, b"fresh")):
        script.reply(payload)
    assert scripted.reset(0) == b"fresh"
    old, new = script.pids[:2]
    assert list(script.log())[1:] == [
        (new, script.frame(1, 1, CELL)),
        (old, script.frame(8, 2)),
        (new, script.frame(7, 2)),
    ]
    assert child_pids() == {new}
    assert_open(family, scripted, True)


OPENED = {"payload": UE_SNAPSHOT}


@pytest.mark.parametrize(
    ("replies", "error", "survivor"),
    [
        ([{"status": 1}], REJECTED, 0),
        ([OPENED, {"status": 1}], REJECTED, None),
        ([OPENED, {"then": 3}], RuntimeError("native UE MAC worker failed during teardown"), None),
        ([OPENED, {}, {"status": 1}], REJECTED, 1),
        ([OPENED, {}, {"status": 6}], FAILED, None),
    ],
    ids=short_id,
)
def test_a_failed_restart_leaves_one_worker_or_none(
    family, script, scripted, replies, error, survivor
):
    for reply in replies:
        script.reply(**reply)
    with raises(error):
        scripted.reset(0)
    assert child_pids() == (set() if survivor is None else {script.pids[survivor]})
    assert_open(family, scripted, survivor is not None)


def test_a_restart_checks_the_executable_anew(family, scripted, worker_path):
    worker_path.chmod(0o777)
    with pytest.raises(RuntimeError, match="is not trusted"):
        scripted.reset(0)
    assert_open(family, scripted, True)
