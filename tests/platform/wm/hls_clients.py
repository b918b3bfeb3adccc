#!/usr/bin/python3
"""Many HLS players at once: each thread reads the playlist once a second and
fetches every segment it has not had, for a while. Prints one JSON line: how
many segments and playlists the players fetched, their failures, and whether
every player got the same bytes under each segment's name. The first copy of
each segment is saved in --save, for the caller to decode."""

import argparse
import hashlib
import http.client
import json
import os
import threading
import time


def get(host, port, path, agent):
    conn = http.client.HTTPConnection(host, port, timeout=10)
    try:
        conn.request("GET", path, headers={"User-Agent": agent})
        r = conn.getresponse()
        return r.status, r.read()
    finally:
        conn.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--clients", type=int, default=100)
    parser.add_argument("--seconds", type=float, default=8.0)
    parser.add_argument("--save", required=True)
    args = parser.parse_args()

    lock = threading.Lock()
    digests = {}
    mismatches = []
    failures = []
    counts = {"segments": 0, "playlists": 0}
    per_client = [0] * args.clients

    def player(index):
        agent = "hls-player-%d" % index
        had = set()
        end = time.monotonic() + args.seconds
        while time.monotonic() < end:
            started = time.monotonic()
            status, body = get("127.0.0.1", args.port, "/hls/live.m3u8", agent)
            with lock:
                counts["playlists"] += 1
            if status != 200:
                with lock:
                    failures.append("playlist %d" % status)
            else:
                names = [l for l in body.decode().splitlines() if l and not l.startswith("#")]
                for name in names[-3:] if not had else names:
                    if name in had:
                        continue
                    status, data = get("127.0.0.1", args.port, "/hls/" + name, agent)
                    if status != 200:
                        with lock:
                            failures.append("%s %d" % (name, status))
                        continue
                    had.add(name)
                    digest = hashlib.sha1(data).hexdigest()
                    with lock:
                        counts["segments"] += 1
                        per_client[index] += 1
                        if name not in digests:
                            digests[name] = digest
                            with open(os.path.join(args.save, name), "wb") as f:
                                f.write(data)
                        elif digests[name] != digest:
                            mismatches.append(name)
            time.sleep(max(0.0, 1.0 - (time.monotonic() - started)))

    threads = [threading.Thread(target=player, args=(i,)) for i in range(args.clients)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    print(json.dumps({"segments": counts["segments"], "playlists": counts["playlists"],
                      "distinct": len(digests), "fewest_per_client": min(per_client),
                      "failures": failures[:20], "failure_count": len(failures),
                      "mismatches": mismatches[:20], "names": sorted(digests)}), flush=True)


if __name__ == "__main__":
    main()
