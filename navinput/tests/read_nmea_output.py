#!/usr/bin/python3
"""Reads the chart program's NMEA output as a peer would, with Debian's pynmea2.

Prints one line per sentence with the fields a navigator's autopilot uses; a sentence that fails
to parse or to check prints ERROR and the script ends with status 1.
"""
import sys

import pynmea2
from pynmea2 import nmea_utils


def degrees(value, direction):
    d = nmea_utils.dm_to_sd(value)
    return -d if direction in ("S", "W") else d


def describe(msg):
    kind = msg.sentence_type
    if kind == "RMC":
        return "RMC lat=%.5f lon=%.5f date=%s status=%s" % (
            msg.latitude, msg.longitude, msg.datestamp.isoformat(), msg.status)
    if kind == "RMB":
        return "RMB origin=%s dest=%s xte=%s dir=%s lat=%.5f lon=%.5f arrival=%s" % (
            msg.origin_waypoint_id, msg.dest_waypoint_id, msg.cross_track_error, msg.cte_correction_dir,
            degrees(msg.dest_lat, msg.dest_lat_dir), degrees(msg.dest_lon, msg.dest_lon_dir), msg.arrival_alarm)
    if kind == "APB":
        return "APB dest=%s xte=%s dir=%s arrival=%s perpendicular=%s bearing=%s%s" % (
            msg.dest_waypoint_id, msg.cross_track_err_mag, msg.dir_steer, msg.arr_circle_entered,
            msg.perp_passed, msg.bearing_to_dest, msg.bearing_type)
    if kind == "WPL":
        return "WPL id=%s lat=%.5f lon=%.5f" % (
            msg.waypoint_id, degrees(msg.lat, msg.lat_dir), degrees(msg.lon, msg.lon_dir))
    if kind == "RTE":
        return "RTE ids=%s" % ",".join(msg.waypoint_list)
    return kind


def main():
    failed = False
    with open(sys.argv[1], "rb") as f:
        for raw in f.read().split(b"\r\n"):
            if not raw:
                continue
            line = raw.decode("ascii")
            try:
                print(describe(pynmea2.parse(line, check=True)))
            except Exception as e:  # the peer refuses the sentence
                print("ERROR %s: %s" % (line, e))
                failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
