import struct

import pytest

from sessions import (
    BRACKWIN,
    CALDREY,
    GNB_STEP,
    MAX_PAYLOAD,
    NO_INDICATIONS,
    assert_open,
    bad_length,
    each_gnb_family,
    only,
    sdu_record,
    segment,
    too_high,
)
from support import BytesSubclass, IntSubclass, raises, refused_by_binding, short_id
from velk_native import _brackwin, _caldrey

CLASSES = {CALDREY: _caldrey.NativeGnbMacSession, BRACKWIN: _brackwin.NativeOpenGnbMacSession}
TOKEN = bytes(range(16))
PREPARED = segment(39, TOKEN) + segment(40, bytes(32))
RNTI = segment(4, b"\x46\x01")
CLOSED = RuntimeError("gNB MAC session is closed")
FAILED = RuntimeError("native gNB MAC session operation failed")
MALFORMED = RuntimeError("native gNB MAC operation returned a malformed response")


def not_int(name):
    return TypeError(f"{name} must be an exact int")


def not_bytes(name):
    return TypeError(f"{name} must be exact bytes")


def method(family, session, name):
    """The name "slot" stands for the method that takes the indications of a slot."""
    return getattr(session, name.replace("slot", "step" if family is CALDREY else "prepare"))


@each_gnb_family
@pytest.mark.parametrize(
    ("arguments", "error"),
    [
        ((None, None, None, None), not_int("timeout_ms")),
        ((None, None, None, True), not_int("timeout_ms")),
        ((None, None, None, -1), ValueError("timeout_ms must be non-negative")),
        ((None, None, None, 2**64), ValueError("timeout_ms must be non-negative")),
        ((None, None, None, 2**64 - 1), too_high("timeout_ms")),
        ((None, None, None, 30001), too_high("timeout_ms")),
        ((None, None, None, 9), ValueError("timeout_ms must be between 10 and 30000")),
        ((None, None, None, 10), not_bytes("serving_cell_common_uper")),
        ((BytesSubclass(b"x"), None, None), not_bytes("serving_cell_common_uper")),
        ((b"", None, None), bad_length("serving_cell_common_uper")),
        ((bytes(4194241), None, None), bad_length("serving_cell_common_uper")),
        ((b"x", IntSubclass(1), None), not_int("minimum_feedback_delay")),
        ((b"x", 65, None), too_high("minimum_feedback_delay")),
        ((b"x", 64, 3), too_high("srs_mode")),
    ],
    ids=short_id,
)
def test_the_constructor_checks_in_order_before_any_launch(family, worker_path, arguments, error):
    with raises(error):
        CLASSES[family](*arguments)


@each_gnb_family
def test_opening_sends_the_parameters_and_keeps_the_configuration(family, script):
    configuration = bytes(range(24)) + bytes([16, 1]) + bytes(8 * 17)
    script.reply(segment(37, configuration))
    session = CLASSES[family](b"c" * 4194240, 64, 2, 30000)
    payload = segment(1, bytes([0, 1, 64, 2]) + bytes(12)) + segment(2, b"c" * 4194240)
    assert session.configuration_snapshot() == configuration
    assert script.frames == [script.frame(1 if family is CALDREY else 10, 1, payload)]


@each_gnb_family
@pytest.mark.parametrize(
    "payload",
    [
        segment(37, bytes(25)),
        segment(37, bytes(27)),
        segment(37, bytes(24) + bytes([17, 0]) + bytes(8 * 17)),
        segment(37, bytes(24) + bytes([0, 17]) + bytes(8 * 17)),
        segment(37, bytes(26)) * 2,
        segment(38, bytes(26)),
    ],
    ids=short_id,
)
def test_a_bad_configuration_fails_the_opening(family, script, payload):
    script.reply(payload)
    with raises(RuntimeError("native gNB MAC initialization returned a malformed response")):
        family.open()


@each_gnb_family
def test_requests_and_results_match_their_layouts(family, script, scripted):
    group, sdu, summary = b"g" * 4194272, b"s" * 4194288, bytes(range(16))
    paging = bytes.fromhex("0000ffffffffffff 03ff 000000000000")
    calls = [
        ("add_ue", (0x4601, group), 2, RNTI + segment(3, group), segment(1, summary), summary),
        ("configure_ue_bearers", (0x4601, b"g"), 9, RNTI + segment(3, b"g"), b"", None),
        ("remove_ue", (65535,), 3, segment(4, b"\xff\xff"), b"", None),
        ("enqueue_downlink_sdu", (1, 0, b"s"), 4, segment(5, sdu_record(1, 0, b"s")), b"", None),
        ("enqueue_downlink_sdu", (2, 32, sdu), 4, segment(5, sdu_record(2, 32, sdu)), b"", None),
        ("enqueue_paging", (2**48 - 1, 1023), 8, segment(11, paging), b"", None),
        ("ue_snapshot", (0x4601,), 6, RNTI, segment(32, b"sixsix"), b"sixsix"),
    ]
    for sequence, (name, arguments, kind, request, response, result) in enumerate(calls, 2):
        script.reply(response)
        assert getattr(scripted, name)(*arguments) == result
        assert script.frames[-1] == script.frame(kind, sequence, request)


@each_gnb_family
@pytest.mark.parametrize(
    "indications",
    [
        NO_INDICATIONS,
        (b"rach", b"crc", b"rx", b"uci", b"srs"),
        (b"", b"c" * 100_000, b"", b"", b"srs"),
        (b"r" * 4194272, b"", b"", b"", b""),
    ],
    ids=short_id,
)
def test_a_slot_request_carries_only_its_non_empty_indications(
    family, script, scripted, indications
):
    script.reply(GNB_STEP if family is CALDREY else PREPARED)
    method(family, scripted, "slot")(1023, 65534, *indications)
    payload = segment(1, struct.pack(">HH12x", 1023, 65534))
    payload += b"".join(segment(kind, data) for kind, data in enumerate(indications, 6) if data)
    assert script.frames[1] == script.frame(5 if family is CALDREY else 11, 2, payload)


def finish_slot(family, session):
    return family.run_slot(session) if family is CALDREY else session.commit(TOKEN, b"decision")


@each_gnb_family
def test_a_slot_result_follows_the_order_of_the_response(family, script, scripted):
    first, second = sdu_record(9, 32, b"first"), sdu_record(1, 1, b"2")
    parts = [(38, first), (36, b"a"), (1, bytes(56)), (34, b"b"), (38, second), (35, b"c")]
    script.reply(b"".join(segment(*part) for part in [*parts, (33, b"d")]))
    assert list(finish_slot(family, scripted).items()) == [
        ("uplink_request", b"a"),
        ("summary", bytes(56)),
        ("transmit_request", b"b"),
        ("uplink_dci_request", b"c"),
        ("downlink_request", b"d"),
        ("uplink_sdus", [first, second]),
    ]


@only(BRACKWIN)
def test_prepare_commit_and_the_failure_hook_match_their_layouts(script, scripted):
    script.reply(PREPARED)
    prepared = scripted.prepare(0, 0, *NO_INDICATIONS)
    assert list(prepared.items()) == [("token", TOKEN), ("observation", bytes(32))]
    script.reply(GNB_STEP)
    assert scripted.commit(TOKEN, b"d" * 4194272)["uplink_sdus"] == []
    script.reply()
    assert scripted._test_fail_next_open_child(kind=6) is None
    assert script.frames[2:] == [
        script.frame(12, 3, segment(39, TOKEN) + segment(41, b"d" * 4194272)),
        script.frame(243, 4, segment(1, b"\x06")),
    ]


ZERO_RNTI = ValueError("rnti must be non-zero")
TOO_LARGE = ValueError("gNB MAC session payload is too large")
BAD_CALLS = [
    ("add_ue", (True, b""), not_int("rnti")),
    ("add_ue", (0, b""), ZERO_RNTI),
    ("add_ue", (1, b""), bad_length("cell_group_uper")),
    ("add_ue", (1, bytes(4194273)), bad_length("cell_group_uper")),
    ("configure_ue_bearers", (0, "x"), ZERO_RNTI),
    ("configure_ue_bearers", (1, bytearray(1)), not_bytes("cell_group_uper")),
    ("remove_ue", (65536,), too_high("rnti")),
    ("remove_ue", (0,), ZERO_RNTI),
    ("ue_snapshot", (0,), ZERO_RNTI),
    ("enqueue_downlink_sdu", (65536, 33, b""), too_high("rnti")),
    ("enqueue_downlink_sdu", (0, 33, b""), too_high("logical_channel_id")),
    ("enqueue_downlink_sdu", (0, 1, b""), bad_length("sdu")),
    ("enqueue_downlink_sdu", (0, 1, bytes(4194289)), bad_length("sdu")),
    ("enqueue_downlink_sdu", (0, 1, b"x"), ZERO_RNTI),
    ("enqueue_paging", (2**48, 1024), too_high("paging_identity")),
    ("enqueue_paging", (0, 1024), too_high("paging_ue_id")),
    ("slot", (1024, 65536, 0, 0, 0, 0, 0), too_high("frame")),
    ("slot", (0, 65536, 0, 0, 0, 0, 0), too_high("slot")),
    ("slot", (0, 0, bytes(MAX_PAYLOAD + 1), 0, 0, 0, 0), bad_length("rach_indication")),
    ("slot", (0, 0, bytes(4194273), 0, 0, 0, 0), TOO_LARGE),
    ("slot", (0, 0, bytes(2**21), bytes(2**21), 0, 0, 0), TOO_LARGE),
    ("slot", (0, 0, b"", 0, 0, 0, 0), not_bytes("crc_indication")),
    ("slot", (0, 0, b"", b"", 0, 0, 0), not_bytes("rx_data_indication")),
    ("slot", (0, 0, b"", b"", b"", 0, 0), not_bytes("uci_indication")),
    ("slot", (0, 0, b"", b"", b"", b"", 0), not_bytes("srs_indication")),
]
BAD_OPEN_SESSION_CALLS = [
    ("commit", ("t", 0), not_bytes("token")),
    ("commit", (b"", 0), bad_length("token")),
    ("commit", (bytes(17), 0), bad_length("token")),
    ("commit", (bytes(15), 0), ValueError("token must contain exactly 16 bytes")),
    ("commit", (TOKEN, b""), bad_length("decision")),
    ("commit", (TOKEN, bytes(4194273)), bad_length("decision")),
    ("_test_fail_next_open_child", (0,), ValueError("kind must be between 1 and 6")),
    ("_test_fail_next_open_child", (7,), too_high("kind")),
]


@each_gnb_family
def test_bad_arguments_send_nothing_and_win_over_a_closed_session(family, script, scripted):
    for is_open in (True, False):
        for name, arguments, error in BAD_CALLS + BAD_OPEN_SESSION_CALLS * (family is BRACKWIN):
            with raises(error):
                method(family, scripted, name)(*arguments)
        with refused_by_binding():
            scripted.remove_ue(None)
        assert_open(family, scripted, is_open)
        scripted._abort()
    assert len(script.frames) == 1


# status, error, whether it leaves the session open: for a plain request, for prepare or commit
STATUSES = [
    (1, ValueError("native gNB MAC session rejected the input"), True, True),
    (2, RuntimeError("native gNB MAC session is closed"), True, False),
    (3, KeyError("gNB MAC session UE was not found"), True, True),
    (4, ValueError("gNB MAC session UE already exists"), True, True),
    (5, ValueError("native gNB MAC session capacity was exceeded"), True, True),
    (6, RuntimeError("native gNB MAC session protocol error"), False, False),
    (7, FAILED, False, False),
    (8, RuntimeError("an open gNB MAC slot is already prepared"), True, True),
    (9, RuntimeError("no open gNB MAC slot is prepared"), True, True),
    (
        10,
        RuntimeError("the scheduler decision token is stale or has already been committed"),
        True,
        True,
    ),
    (11, FAILED, True, False),
    (256, FAILED, True, False),
]


@each_gnb_family
@pytest.mark.parametrize(("status", "error", "plain_open", "slot_open"), STATUSES, ids=short_id)
def test_each_status_has_its_error_and_its_effect(
    family, script, status, error, plain_open, slot_open
):
    if family is CALDREY:
        error = FAILED if status > 7 else error
        requests = [(family.ask, plain_open), (family.run_slot, False)]
    else:
        requests = [
            (family.ask, plain_open),
            (lambda session: session.prepare(0, 0, *NO_INDICATIONS), slot_open),
            (lambda session: session.commit(TOKEN, b"decision"), slot_open),
        ]
    for request, stays_open in requests:
        session = script.open()
        script.reply(status=status)
        with raises(error):
            request(session)
        assert_open(family, session, stays_open)
        session._abort()


@each_gnb_family
@pytest.mark.parametrize(
    "payload",
    [
        GNB_STEP[:-9],
        GNB_STEP[64:],
        GNB_STEP[:-9] + segment(36),
        GNB_STEP[64:] + segment(1, bytes(55)),
        GNB_STEP + segment(33, b"x"),
        GNB_STEP + segment(37, b"x"),
        GNB_STEP + segment(38, sdu_record(1, 1, b"")),
        GNB_STEP + segment(38, sdu_record(0, 1, b"x")),
        GNB_STEP + segment(38, sdu_record(1, 0, b"x")),
        GNB_STEP + segment(38, sdu_record(1, 33, b"x")),
        GNB_STEP + segment(38, sdu_record(1, 1, b"x") + b"y"),
        GNB_STEP + segment(38, bytes.fromhex("0001 01 01 00000001 78")),
    ],
    ids=short_id,
)
def test_a_slot_result_of_the_wrong_shape_closes_the_session(family, script, scripted, payload):
    script.reply(payload)
    with raises(MALFORMED):
        finish_slot(family, scripted)
    assert_open(family, scripted, False)


@only(BRACKWIN)
@pytest.mark.parametrize(
    ("name", "arguments", "payload"),
    [
        ("add_ue", (1, b"g"), segment(1, bytes(17))),
        ("add_ue", (1, b"g"), segment(32, bytes(16))),
        ("ue_snapshot", (1,), segment(32, bytes(5))),
        ("ue_snapshot", (1,), segment(32, bytes(6)) * 2),
        ("prepare", (0, 0, *NO_INDICATIONS), segment(40, bytes(32)) + segment(39, TOKEN)),
        ("prepare", (0, 0, *NO_INDICATIONS), segment(39, TOKEN) + segment(40, bytes(31))),
        ("prepare", (0, 0, *NO_INDICATIONS), segment(39, bytes(17)) + segment(40, bytes(32))),
        ("prepare", (0, 0, *NO_INDICATIONS), segment(39, TOKEN)),
    ],
    ids=short_id,
)
def test_other_wrong_shapes_close_the_session(family, script, scripted, name, arguments, payload):
    script.reply(payload)
    with raises(MALFORMED):
        getattr(scripted, name)(*arguments)
    assert_open(family, scripted, False)


@each_gnb_family
def test_a_with_block_closes_the_session_and_lets_errors_pass(family, session):
    with raises(LookupError("from the block")), session as entered:
        assert entered is session
        raise LookupError("from the block")
    assert_open(family, session, False)
    for use in (session.__enter__, session.configuration_snapshot):
        with raises(CLOSED):
            use()


@only(CALDREY)
def test_the_test_functions_fail_on_a_worker_of_their_own(family, session):
    exited = RuntimeError("native gNB MAC session worker exited without a complete response")
    timed_out = RuntimeError("native gNB MAC session worker timed out")
    for provoke, error in [
        (_caldrey._test_crash, exited),
        (_caldrey._test_oom, exited),
        (_caldrey._test_timeout, timed_out),
    ]:
        with raises(error):
            provoke()
        assert_open(family, session, True)
    assert family.run_slot(session)["uplink_sdus"] == []


@only(CALDREY)
def test_the_test_functions_send_one_bare_request_and_accept_any_success(family, script):
    for provoke in (_caldrey._test_crash, _caldrey._test_oom):
        script.reply(segment(99), then="hang")
        assert provoke() is None
    assert script.frames == [script.frame(240, 1), script.frame(242, 1)]
