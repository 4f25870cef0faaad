#!/usr/bin/python3
"""Reads what the chart program sent to its AIS transponder, as a peer would.

The sentence layer (framing, checksum) is checked with pynmea2's own pattern and checksum; the
message sentences (ABM, BBM) are joined and their data decoded with python3-ais (libais) as the AIS
message the transponder will send. One line per sentence or message; a sentence the peer refuses
prints ERROR and the script ends with status 1.
"""
import sys

import ais
import pynmea2

SIXBIT_HEADER = {14: 40, 8: 40, 12: 72, 6: 72}


def fields(line):
    if len(line) + 2 > 82:
        raise ValueError("longer than 82 characters")
    if line[:1] not in ("$", "!"):
        raise ValueError("no start character")
    m = pynmea2.NMEASentence.sentence_re.match("$" + line[1:])
    if not m or m.group("checksum") is None:
        raise ValueError("not a sentence")
    if int(m.group("checksum"), 16) != pynmea2.NMEASentence.checksum(m.group("nmea_str")):
        raise ValueError("checksum")
    return m.group("nmea_str").split(",")


def data_bits(data, fill):
    bits = ""
    for c in data:
        v = ord(c) - 48
        if v > 40:
            v -= 8
        if v < 0 or v > 63:
            raise ValueError("not armoured data: %r" % c)
        bits += format(v, "06b")
    return bits[: len(bits) - fill] if fill else bits


def encode_payload(bits):
    pad = (-len(bits)) % 6
    bits += "0" * pad
    out = ""
    for i in range(0, len(bits), 6):
        v = int(bits[i : i + 6], 2)
        out += chr(v + 48 if v < 40 else v + 56)
    return out, pad


def decode_message(msg_id, dest, data, fill):
    # The message as the transponder puts it on the air: its header (own MMSI 0), then the data.
    header = format(msg_id, "06b") + "00" + "0" * 30
    if msg_id in (6, 12):
        header += "00" + format(int(dest), "030b") + "0" + "0"
    else:
        header += "00"
    payload, pad = encode_payload(header + data_bits(data, fill))
    return ais.decode(payload, pad)


def main():
    failed = False
    groups = {}
    with open(sys.argv[1], "rb") as f:
        raw = f.read()
    for line in raw.split(b"\r\n"):
        if not line:
            continue
        text = line.decode("ascii")
        try:
            f = fields(text)
            kind = f[0][2:]
            if kind == "VSD":
                print("VSD type=%s draught=%s persons=%s dest=%s time=%s day=%s month=%s status=%s regional=%s"
                      % tuple(f[1:10]))
            elif kind == "ACK":
                print("ACK alarm=%s" % f[1])
            elif kind in ("ABM", "BBM"):
                total, number, seq = int(f[1]), int(f[2]), f[3]
                if kind == "ABM":
                    dest, channel, msg_id, data, fill = f[4], f[5], f[6], f[7], int(f[8])
                else:
                    dest, channel, msg_id, data, fill = "", f[4], f[5], f[6], int(f[7])
                g = groups.setdefault((kind, seq), {"parts": [], "dest": dest, "channel": channel, "id": msg_id})
                if number != len(g["parts"]) + 1:
                    raise ValueError("sentence %d out of order" % number)
                if number < total and fill != 0:
                    raise ValueError("fill bits before the last sentence")
                g["parts"].append((data, fill))
                print("%s %d/%d seq=%s chars=%d fill=%d" % (kind, number, total, seq, len(data), fill))
                if number == total:
                    del groups[(kind, seq)]
                    msg_id = int(g["id"])
                    all_data = "".join(p[0] for p in g["parts"])
                    fill = g["parts"][-1][1]
                    if msg_id in (12, 14):
                        body = "text=%s" % decode_message(msg_id, g["dest"], all_data, fill)["text"]
                    else:
                        # The decoder knows only the published binary applications; this one it
                        # is not, so its application id and length are read here.
                        bits = data_bits(all_data, fill)
                        body = "dac=%d fi=%d bits=%d" % (int(bits[:10], 2), int(bits[10:16], 2), len(bits))
                    print("%s message id=%d dest=%s channel=%s seq=%s %s"
                          % (kind, msg_id, g["dest"] or "all", g["channel"], seq, body))
            else:
                raise ValueError("unexpected sentence")
        except Exception as e:  # the peer refuses the sentence
            print("ERROR %s: %s" % (text, e))
            failed = True
    if groups:
        print("ERROR incomplete groups: %r" % list(groups))
        failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
