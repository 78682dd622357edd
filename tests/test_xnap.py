import pytest

from support import BytesSubclass, TupleSubclass, raises, refused_by_binding, short_id
from velk_native import _hestwyn

PLMN = (999, 98, 2)
SUPPORT = (PLMN, [(1, None), (255, 2**24 - 1)])
LARGEST = {
    "xnap_plmn": (999, 999, 3),
    "xnap_cause": (4, 255),
    "xnap_snssai": (255, 2**24 - 1),
    "nr_guami": (PLMN, 255, 1023, 63),
    "xnap_ngran_cgi": (PLMN, 2**36 - 1),
    "transport_layer_addr": bytes(range(20)),
    "gtpu_tunnel": (2**32 - 1, bytes(16)),
    "xnap_plmn_support": SUPPORT,
    "xnap_tai_support": (2**24 - 1, [SUPPORT, ((1, 100, 3), [(2, 3)])]),
}


def equal(kind, a, b):
    return getattr(_hestwyn, f"eq_{kind}")(a=a, b=b)


def neighbours(value):
    """For each place in `value`, valid values that differ from it there alone."""
    match value:
        case None:
            yield 1
        case int():
            yield value - 1
            if value > 1000:
                yield value >> 1  # Of an all-ones value, this clears only the highest bit.
        case bytes():
            yield from (value[:-1] + b"\xff", value[:4])
        case (int(mcc), int(mnc), int(digits)):
            yield from ((mcc - 1, mnc, digits), (mcc, mnc ^ 1, digits))
        case _:
            if isinstance(value, list):
                yield from (value[:-1], value + value[-1:])
                yield from [value[::-1]] * (len(value) > 1)
            for index, entry in enumerate(value):
                for other in neighbours(entry):
                    yield type(value)([*value[:index], other, *value[index + 1 :]])


@pytest.mark.parametrize(("kind", "value"), LARGEST.items(), ids=short_id)
def test_a_difference_in_any_one_place_makes_values_unequal(kind, value):
    assert equal(kind, value, value) is True
    for other in neighbours(value):
        assert equal(kind, value, other) is False, other
        assert equal(kind, other, value) is False, other


def test_lists_may_be_tuples_and_be_empty_or_full():
    slices = [(1, sd) for sd in range(1, 65536)]
    supports = [(PLMN, slices), *[(PLMN, [])] * 254]
    assert equal("xnap_tai_support", (0, []), (0, ()))
    assert equal("xnap_tai_support", (0, supports), (0, ((PLMN, tuple(slices)), *supports[1:])))
    assert not equal("xnap_plmn_support", (PLMN, slices), (PLMN, [*slices[:-1], (1, None)]))


def above(name, maximum):
    return ValueError(f"{name} must be between 0 and {maximum}")


DISAGREES = ValueError("PLMN MNC must agree with its two- or three-digit length")


@pytest.mark.parametrize(
    ("kind", "value", "error"),
    [
        ("xnap_plmn", (True, 1000, 4), TypeError("PLMN MCC must be an exact integer")),
        ("xnap_plmn", (-1, 1000, 4), above("PLMN MCC", 999)),
        ("xnap_plmn", (2**64, 1000, 4), above("PLMN MCC", 999)),
        ("xnap_plmn", (1, 1000, 4), above("PLMN MNC", 999)),
        ("xnap_plmn", (1, 5, 4), above("PLMN MNC digit length", 3)),
        ("xnap_plmn", (1, 5, 1), ValueError("PLMN MNC digit length must be 2 or 3")),
        ("xnap_plmn", (1, 99, 3), DISAGREES),
        ("xnap_plmn", (1, 100, 2), DISAGREES),
        ("xnap_cause", (5, 256), above("cause type", 4)),
        ("xnap_cause", (4, 256), above("cause value", 255)),
        ("xnap_snssai", (None, 0), TypeError("S-NSSAI SST must be an exact integer")),
        ("xnap_snssai", (256, 0), above("S-NSSAI SST", 255)),
        ("xnap_snssai", (1, 2**24), above("S-NSSAI SD", 16777215)),
        ("xnap_snssai", (1, 0), ValueError("S-NSSAI SD must be None or between 1 and 16777215")),
        ("nr_guami", ([], 256, 1024, 64), TypeError("GUAMI PLMN must be a tuple")),
        ("nr_guami", (PLMN, 256, 1024, 64), above("AMF region ID", 255)),
        ("nr_guami", (PLMN, 0, 1024, 64), above("AMF set ID", 1023)),
        ("nr_guami", (PLMN, 0, 0, 64), above("AMF pointer", 63)),
        ("xnap_ngran_cgi", ((), -1), ValueError("NR CGI PLMN must contain exactly 3 entries")),
        ("xnap_ngran_cgi", (PLMN, 2**36), above("NR cell identity", 68719476735)),
        ("gtpu_tunnel", (2**32, ""), above("GTP-U TEID", 4294967295)),
        ("gtpu_tunnel", (0, BytesSubclass(4)), TypeError("GTP-U address must be bytes")),
        (
            "gtpu_tunnel",
            (0, bytes(5)),
            ValueError("GTP-U address must contain exactly 4, 16, or 20 bytes"),
        ),
        ("xnap_plmn_support", ([], 0), TypeError("PLMN support PLMN must be a tuple")),
        (
            "xnap_plmn_support",
            (PLMN, TupleSubclass()),
            TypeError("supported S-NSSAIs must be a list or tuple"),
        ),
        (
            "xnap_plmn_support",
            (PLMN, [0] * 65536),
            ValueError("supported S-NSSAIs must contain between 0 and 65535 entries"),
        ),
        ("xnap_plmn_support", (PLMN, [[1, 1]]), TypeError("supported S-NSSAI must be a tuple")),
        ("xnap_tai_support", (2**24, 0), above("tracking area code", 16777215)),
        (
            "xnap_tai_support",
            (0, [0] * 256),
            ValueError("TAI PLMN supports must contain between 0 and 255 entries"),
        ),
        (
            "xnap_tai_support",
            (0, [SUPPORT, PLMN, 0]),
            ValueError("TAI PLMN support must contain exactly 2 entries"),
        ),
    ],
    ids=short_id,
)
def test_the_first_bad_entry_is_refused_by_name_on_either_side(kind, value, error):
    for sides in [(value, "also bad"), (LARGEST[kind], value)]:
        with raises(error):
            equal(kind, *sides)


@pytest.mark.parametrize(("kind", "value"), LARGEST.items(), ids=short_id)
def test_a_wrong_outer_type_is_refused_by_its_side(kind, value):
    name = {"xnap_plmn_support": "PLMN support", "xnap_tai_support": "TAI support"}.get(kind)
    complaint = f"{name or 'value'} must be {'bytes' if isinstance(value, bytes) else 'a tuple'}"
    with raises(TypeError(f"left {complaint}")):
        equal(kind, TupleSubclass(value), list(value))
    with raises(TypeError(f"right {complaint}")):
        equal(kind, value, list(value))
    with refused_by_binding():
        equal(kind, value, None)
