"""A worker that records each request and answers as the test has queued: see sessions.Script."""

import marshal
import os
import signal
import struct
import sys

HEADER = struct.Struct(">4sHHII")
FOLDER = sys.argv[0] + ".script"


def next_reply():
    name = os.path.join(FOLDER, "replies", min(os.listdir(os.path.join(FOLDER, "replies"))))
    with open(name, "rb") as file:
        os.unlink(name)
        return marshal.load(file)


def answer(magic, sequence, reply):
    if reply["gate"]:
        with open(reply["gate"], "rb") as gate:
            gate.read()
    header = HEADER.pack(
        reply["magic"] or magic,
        reply["version"],
        reply["status"],
        sequence + reply["sequence_shift"],
        reply["length"] or len(reply["payload"]),
    )
    sys.stdout.buffer.write((header + reply["payload"])[: reply["cut_at"]])
    sys.stdout.buffer.flush()


def main():
    signal.alarm(100)  # Even a test that fails leaves no process for long.
    signal.signal(signal.SIGTERM, signal.SIG_IGN)  # Asking does not end a hostile worker.
    while header := sys.stdin.buffer.read(HEADER.size):
        magic, _, _, sequence, length = HEADER.unpack(header)
        with open(os.path.join(FOLDER, "requests"), "ab") as log:
            marshal.dump((os.getpid(), header + sys.stdin.buffer.read(length)), log)
        reply = next_reply()
        answer(magic, sequence, reply)
        match reply["then"]:
            case "hang":
                signal.pause()
            case "die":
                signal.raise_signal(signal.SIGKILL)
            case int(status):
                sys.exit(status)


if __name__ == "__main__":
    main()
