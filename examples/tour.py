"""A walk through all eight modules. The three MAC sessions run on the stand-in workers."""

from contextlib import contextmanager

from velk_native import (
    _brackwin,
    _caldrey,
    _dovrika,
    _elsquin,
    _fendrel,
    _gorvath,
    _hestwyn,
    _tessaly,
)

RNTI = 0x4601
NO_INDICATIONS = (b"",) * 5
SDU_RECORD_HEAD = 8


def show(label, value):
    print(f"  {label:<38}{value}")


@contextmanager
def failing(label):
    try:
        yield
    except (KeyError, RuntimeError, ValueError) as error:
        show(label, f"{type(error).__name__}: {error.args[0]}")
    else:
        raise AssertionError(f"{label} should have failed")


def gnb_session():
    """_caldrey: a gNB MAC session in a worker process"""
    with _caldrey.NativeGnbMacSession(b"serving cell") as gnb:
        gnb.add_ue(RNTI, b"cell group")
        gnb.enqueue_downlink_sdu(RNTI, 4, b"hello, UE")
        (record,) = gnb.step(0, 0, *NO_INDICATIONS)["uplink_sdus"]
        show("SDU looped back by the stand-in", record[SDU_RECORD_HEAD:])
        with failing("a UE that is not there"):
            gnb.remove_ue(7)
    with failing("a worker that crashes"):
        _caldrey._test_crash()
    with failing("a worker that stays silent"):
        _caldrey._test_timeout()
    show("workers left", _caldrey._test_live_children())


def open_gnb_session():
    """_brackwin: a gNB MAC session whose slots are prepared, then committed"""
    with _brackwin.NativeOpenGnbMacSession(b"serving cell") as gnb:
        token = gnb.prepare(0, 0, *NO_INDICATIONS)["token"]
        show("token of the prepared slot", token.hex())
        show("parts of the committed slot", ", ".join(gnb.commit(token, b"decision")))
        with failing("the same token again"):
            gnb.commit(token, b"decision")


def ue_session():
    """_dovrika: a UE MAC session in a worker process"""
    ue = _dovrika._UeMacSession(1, 42, 0, 3_500_000_000)
    fresh = ue.snapshot()
    ue.configure(b"serving cell", b"cell group")
    ue.enqueue_srb0(b"setup request")
    ue.begin_random_access(0)
    slot = ue.step(0, 0, receives=((1, b"setup"),))
    show("Msg3 sent", slot["msg3"])
    show("RRC SDUs received", slot["rrc_sdus"])
    show("as new after a restart", ue.reset(0) == fresh)
    ue.close()


def rlc_routing():
    """_elsquin: RLC routing"""
    with _elsquin.RlcRoutingContext() as routing:
        routing.ensure_ue(7)
        routing.map_bearer(7, "drb", 1, 4)
        routing.update_ue_id(7, 9)
        show("LCID of DRB 1 once UE 7 is UE 9", routing.lcid_for_bearer(9, "drb", 1))
        with failing("a second bearer on that LCID"):
            routing.map_bearer(9, "srb", 1, 4)


def rlc_statistics():
    """_gorvath: E2 RLC statistics after sending 100 bytes and receiving 40"""
    row = _gorvath.read_rlc_snapshot(RNTI, 1, tx_sdu=bytes(100), drain_tx=True, rx_pdu=bytes(40))
    for key in ("txpdu_bytes", "txbuf_occ_bytes", "rxpdu_bytes"):
        show(key, row[key])


def param_values():
    """_tessaly: FAPI PARAM values"""
    request = _tessaly.ParamRequest(message_length=8)
    show("a request equals its clone", request.native_equal(request.clone()))
    with_zero = _tessaly.ParamResponse(0, 0, {"cell.phy_state": 0}, [])
    show(
        "a field of 0 equals no field", with_zero.native_equal(_tessaly.ParamResponse(0, 0, {}, []))
    )
    with failing("a value that is too wide"):
        _tessaly.ParamResponse(0, 0, {"carrier.cyclic_prefix": 300}, [])


def xnap_values():
    """_hestwyn: XnAP equality"""
    plmn, slices = (1, 1, 2), [(1, None), (2, 7)]
    show("the same slices", _hestwyn.eq_xnap_plmn_support((plmn, slices), (plmn, tuple(slices))))
    show("in another order", _hestwyn.eq_xnap_plmn_support((plmn, slices), (plmn, slices[::-1])))
    with failing("an MNC of the wrong length"):
        _hestwyn.eq_xnap_plmn(plmn, (1, 1, 3))


def fronthaul():
    """_fendrel: IF4p5 fronthaul"""
    header = _fendrel.gen_dl_header(frame=1, subframe=2)
    show("downlink header", header.hex(" "))
    buffers = _fendrel.BufferSet("raw", tx_antennas=2, rx_antennas=1)
    buffers.write_tx(0, 0, header)
    show(f"start of a {buffers.tx_size}-byte TX buffer", buffers.snapshot_tx(0)[:16].hex(" "))
    with failing("a write past the end"):
        buffers.write_rx(buffers.rx_size, b"x")


if __name__ == "__main__":
    for stop in (
        gnb_session,
        open_gnb_session,
        ue_session,
        rlc_routing,
        rlc_statistics,
        param_values,
        xnap_values,
        fronthaul,
    ):
        print(f"\n{stop.__doc__}")
        stop()
