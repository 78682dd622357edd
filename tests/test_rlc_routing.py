import pytest
from velk_native._elsquin import RlcRoutingContext

from support import IntSubclass, raises, refused_by_binding, short_id

NO_SUCH_UE = ValueError("ue_id does not exist")
BAD_KIND = ValueError("kind must be 'srb' or 'drb'")


@pytest.fixture
def context():
    context = RlcRoutingContext()
    context.ensure_ue(7)
    context.map_bearer(7, "drb", 1, 4)
    return context


def test_ues_are_added_and_removed_once(context):
    assert [context.ensure_ue(ue) for ue in (0, 2**31 - 1, 0)] == [True, True, False]
    assert [context.remove_ue(7), context.remove_ue(7)] == [True, False]
    assert [context.contains_ue(ue) for ue in (0, 7, 2**31 - 1)] == [True, False, True]
    assert context.ue_count == 2
    context.ensure_ue(7)
    assert context.lcid_for_bearer(7, "drb", 1) is None


def test_a_bearer_and_an_lcid_are_each_mapped_once(context):
    assert context.map_bearer(7, "drb", 1, 4) is False
    for arguments, error in [
        ((7, "srb", 1, 4), ValueError("lcid is already mapped")),
        ((7, "drb", 2, 4), ValueError("lcid is already mapped")),
        ((7, "drb", 1, 5), ValueError("bearer is already mapped")),
        ((8, "drb", 1, 4), NO_SUCH_UE),
    ]:
        with raises(error):
            context.map_bearer(*arguments)
    assert context.map_bearer(7, "srb", 1, 1) is True
    assert context.map_bearer(7, "drb", 32, 32) is True
    bearers = [("srb", 1), ("srb", 3), ("drb", 1), ("drb", 2), ("drb", 32)]
    assert [context.lcid_for_bearer(7, *bearer) for bearer in bearers] == [1, None, 4, None, 32]


def test_mappings_follow_a_renamed_ue(context):
    context.ensure_ue(3)
    with raises(ValueError("to_id already exists")):
        context.update_ue_id(7, 3)
    assert [context.update_ue_id(*ids) for ids in [(5, 3), (7, 9), (9, 9)]] == [False, True, True]
    assert context.lcid_for_bearer(9, "drb", 1) == 4
    with raises(NO_SUCH_UE):
        context.lcid_for_bearer(7, "drb", 1)
    assert context.ue_count == 2


def not_int(name):
    return TypeError(f"{name} must be an exact integer")


def no_c_int(name):
    return ValueError(f"{name} must fit a non-negative C int")


@pytest.mark.parametrize(
    ("name", "arguments", "error"),
    [
        ("ensure_ue", (None,), not_int("ue_id")),
        ("ensure_ue", (2**31,), no_c_int("ue_id")),
        ("contains_ue", (True,), not_int("ue_id")),
        ("contains_ue", (2**70,), no_c_int("ue_id")),
        ("remove_ue", (IntSubclass(7),), not_int("ue_id")),
        ("update_ue_id", (7.0, -1), not_int("from_id")),
        ("update_ue_id", (7, -1), no_c_int("to_id")),
        ("map_bearer", (-1, "SRB", 0, 0), no_c_int("ue_id")),
        ("map_bearer", (7, "SRB", 0, 0), BAD_KIND),
        ("map_bearer", (7, "srb", -1, 0), no_c_int("rb_id")),
        ("map_bearer", (7, "srb", 4, 0), ValueError("rb_id must be between 1 and 3")),
        ("map_bearer", (7, "drb", 33, 0), ValueError("rb_id must be between 1 and 32")),
        ("map_bearer", (7, "drb", 2, 0), ValueError("lcid must be between 1 and 32")),
        ("map_bearer", (7, "drb", 2, 33), ValueError("lcid must be between 1 and 32")),
        ("lcid_for_bearer", (None, "", 0), not_int("ue_id")),
        ("lcid_for_bearer", (7, "srb\0", 0), BAD_KIND),
        ("lcid_for_bearer", (7, "srb", 0), ValueError("rb_id must be between 1 and 3")),
    ],
    ids=short_id,
)
def test_bad_arguments_change_nothing_and_win_over_a_closed_context(
    context, name, arguments, error
):
    with raises(error):
        getattr(context, name)(*arguments)
    assert (context.ue_count, context.lcid_for_bearer(7, "drb", 1)) == (1, 4)
    context.close()
    with raises(error):
        getattr(context, name)(*arguments)


@pytest.mark.parametrize("kind", [None, b"drb"])
def test_the_kind_must_be_text(context, kind):
    with refused_by_binding():
        context.lcid_for_bearer(7, kind, 1)


def test_a_with_block_closes_the_context_for_good(context):
    with raises(LookupError("from the block")), context as entered:
        assert entered is context
        assert not context.closed
        raise LookupError("from the block")
    assert context.closed
    assert context.close() is None
    for use in (context.__enter__, lambda: context.ue_count, lambda: context.contains_ue(7)):
        with raises(RuntimeError("RlcRoutingContext is closed")):
            use()
