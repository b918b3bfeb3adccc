#!/usr/bin/env python3
"""Side-by-side cost of a live broadcast: vantora headless against a
gst-launch reference pipeline and VLC, all serving the same 60 s 640x480
H.264 clip as 320x240 25 fps WMV (404 kbit/s) + WMA (96 kbit/s) in ASF.

For each client count the three servers run one after another, in an order
that rotates per repetition, so a busy machine hurts them alike; ratios are
taken within one repetition. Clients are plain loopback readers in this
process: they cost the servers nothing beyond the socket.

    bench/peers.py [--quick] [--reps N] [--window S] [--clients 1,10,50]
                   [--vantora PATH] [--preview]
"""

import argparse
import os
import selectors
import shutil
import signal
import socket
import statistics
import struct
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
TICK = os.sysconf("SC_CLK_TCK")
NOBODY = 65534

HEADER_GUID = bytes.fromhex("3026b2758e66cf11a6d900aa0062ce6c")
DATA_GUID = bytes.fromhex("3626b2758e66cf11a6d900aa0062ce6c")
FILE_PROPS_GUID = bytes.fromhex("a1dcab8c47a9cf118ee400c00c205365")
STREAM_PROPS_GUID = bytes.fromhex("9107dcb7b7a9cf118ee600c00c205365")
VIDEO_MEDIA_GUID = bytes.fromhex("c0ef19bc4d5bcf11a8fd00805f5c442b")


# ---------------------------------------------------------------- input clip

def make_clip(path):
    if os.path.exists(path):
        return
    tmp = path + ".part"
    subprocess.run(
        ["gst-launch-1.0", "-q", "-e",
         "videotestsrc", "num-buffers=1500", "pattern=zone-plate", "kx2=20", "ky2=20", "kt=1", "!",
         "video/x-raw,format=I420,width=640,height=480,framerate=25/1", "!",
         "x264enc", "bitrate=1500", "key-int-max=50", "speed-preset=fast", "!", "h264parse", "!", "queue", "!",
         "mp4mux", "name=m", "!", "filesink", f"location={tmp}",
         "audiotestsrc", "wave=ticks", "samplesperbuffer=1764", "num-buffers=1500", "!",
         "audio/x-raw,rate=44100,channels=2", "!", "audioconvert", "!", "avenc_aac", "!", "queue", "!", "m."],
        check=True)
    os.chmod(tmp, 0o644)
    os.rename(tmp, path)


# ------------------------------------------------------------------ servers

def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def session_xml(clip, port, preview):
    b = "\n".join(f"    <{k}>{v}</{k}>" for k, v in [
        ("StreamType_DWORD", 0), ("TVEncode_DWORD", 0), ("VideoFrameSize_DWORD", 3),
        ("VideoFrameSizeTXT", "320x240"), ("VideoBitrate_DWORD", 404), ("AudioBitrate_DWORD", 96),
        ("VideoCodecName", "Windows Media Video 9"), ("AudioCodecName", "Windows Media Audio 9.2"),
        ("AudioCodecFormat", "96 kbps, 44 kHz, stereo CBR"), ("Quality_DWORD", 90),
        ("Title", "bench"), ("BrodcastPort_DWORD", port), ("MaxClients_DWORD", 50),
        ("SaveBrodcast", "FALSE"), ("DisablePreview", "FALSE" if preview else "TRUE")])
    return f"""<?xml version="1.0" encoding="utf-8"?>
<Configuration>
 <Session>
  <MediaSourceCount_DWORD>1</MediaSourceCount_DWORD>
  <MediaSource1>
   <MediaSourceType_DWORD>1</MediaSourceType_DWORD>
   <MediaSourceFile>{clip}</MediaSourceFile>
   <BroadcastSettings>
{b}
   </BroadcastSettings>
  </MediaSource1>
 </Session>
</Configuration>
"""


class Server:
    """One server process on a port of its own; `request` is what a client sends."""

    def __init__(self, name, args, port, request, env=None, cwd=None):
        self.name, self.port, self.request = name, port, request
        self.proc = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                     env=env, cwd=cwd, start_new_session=True)

    def cpu_seconds(self):
        with open(f"/proc/{self.proc.pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / TICK

    def cpu_by_thread(self):
        """The scheduler's processor time in ns of each thread, as (thread id, name)."""
        out = {}
        task = f"/proc/{self.proc.pid}/task"
        for tid in os.listdir(task):
            try:
                with open(f"{task}/{tid}/schedstat") as f:
                    ns = int(f.read().split()[0])
                with open(f"{task}/{tid}/comm") as f:
                    out[(tid, f.read().strip())] = ns
            except OSError:
                pass  # the thread ended meanwhile
        return out

    def peak_rss_mb(self):
        with open(f"/proc/{self.proc.pid}/status") as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1]) / 1024
        return 0.0

    def resident_by_kind(self):
        """Resident MB now, by what holds it (see MEMORY_KINDS)."""
        kinds = dict.fromkeys([k for k, _ in MEMORY_KINDS] + ["other libraries", "anonymous", "other"], 0.0)
        path = ""
        try:
            with open(f"/proc/{self.proc.pid}/smaps") as f:
                for line in f:
                    if line.startswith("Rss:"):
                        kinds[memory_kind(path)] += int(line.split()[1]) / 1024
                    elif "-" in line.split(" ", 1)[0] and not line[0].isupper():
                        fields = line.split(None, 5)
                        path = fields[5].strip() if len(fields) > 5 else ""
        except OSError:
            pass
        return kinds

    def alive(self):
        return self.proc.poll() is None

    def stop(self):
        if self.alive():
            os.killpg(self.proc.pid, signal.SIGTERM)
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                os.killpg(self.proc.pid, signal.SIGKILL)
                self.proc.wait()


# What a server's resident memory is made of: the first pattern found in a
# mapping's file name names its kind; files that match none are "other
# libraries", mappings without a file (heap, queues, codec state) "anonymous".
MEMORY_KINDS = [
    ("Qt libraries", ("libQt6",)),
    ("GStreamer libraries", ("libgst",)),
    ("GStreamer plugins", ("/gstreamer-1.0/",)),
    ("codec libraries", ("libav", "libsw", "libx26", "libvpx", "libopus", "libdav1d", "libaom", "libSvt",
                         "librav1e", "libcodec2", "libmp3", "libtheora", "libvorbis", "libspeex", "libzvbi",
                         "libwebp", "libjxl", "libvlc", "/vlc/plugins/")),
    ("sound output (OpenAL, PulseAudio, JACK)", ("libopenal", "libpulse", "libjack", "libsndio", "libasound",
                                                 "libsndfile", "libFLAC", "libdb-")),
    ("ICU, SQLite", ("libicu", "libsqlite3")),
    ("the server's program", ("/vantora", "/gst-launch", "/vlc")),
]


def memory_kind(path):
    if not path or path == "[heap]":
        return "anonymous"
    if path.startswith("["):
        return "other"
    for kind, patterns in MEMORY_KINDS:
        if any(p in path for p in patterns):
            return kind
    return "other libraries"


def start_ours(opts, clip, work):
    port = free_port()
    store = tempfile.mkdtemp(dir=work)
    session = os.path.join(store, "bench.vsn")
    with open(session, "w") as f:
        f.write(session_xml(clip, port, opts.preview))
    env = dict(os.environ, VANTORA_CONFIG_DIR=store, QT_QPA_PLATFORM="offscreen")
    return Server("vantora", [opts.vantora, "--headless", "--session", session], port,
                  b"GET / HTTP/1.0\r\nUser-Agent: bench\r\n\r\n", env=env)


def start_reference(opts, clip, work):
    port = free_port()
    pipeline = (
        f"filesrc location={clip} ! decodebin name=d "
        "d. ! video/x-raw ! queue ! videoconvert ! videoscale ! videorate ! "
        f"video/x-raw,format=I420,width=320,height=240,framerate=25/1 ! avenc_wmv2 bitrate=404000 qmax={opts.reference_qmax} ! identity single-segment=true ! queue ! "
        f"asfmux name=m streamable=true preroll=0 ! tcpserversink host=127.0.0.1 port={port} "
        "d. ! audio/x-raw ! queue ! audioconvert ! audioresample ! audio/x-raw,rate=44100,channels=2 ! "
        "avenc_wmav2 bitrate=96000 ! identity single-segment=true ! queue ! m.")
    return Server("reference", ["gst-launch-1.0", "-q"] + pipeline.split(), port, b"")


def start_vlc(opts, clip, work):
    port = free_port()
    home = os.path.join(work, "vlc-home")
    os.makedirs(home, exist_ok=True)
    sout = ("#transcode{vcodec=WMV2,vb=404,width=320,height=240,fps=25,"
            "acodec=wma2,ab=96,channels=2,samplerate=44100}"
            f":http{{mux=asf,dst=127.0.0.1:{port}/}}")
    args = ["cvlc", "-q", "--no-video-title-show", clip, "--sout", sout, "--sout-keep"]
    if os.geteuid() == 0:
        os.chown(home, NOBODY, NOBODY)
        args = ["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups"] + args
    env = dict(os.environ, HOME=home)
    return Server("vlc", args, port, b"GET / HTTP/1.0\r\nUser-Agent: bench\r\n\r\n", env=env, cwd=home)


SERVERS = {"vantora": start_ours, "reference": start_reference, "vlc": start_vlc}


# ------------------------------------------------------------------ clients

def asf_layout(head):
    """(packet size, video stream number) from an ASF header object."""
    packet_size, video = 0, 0
    at = 30
    end = struct.unpack_from("<Q", head, 16)[0]
    while at + 24 <= min(end, len(head)):
        guid, size = head[at:at + 16], struct.unpack_from("<Q", head, at + 16)[0]
        if guid == FILE_PROPS_GUID:
            packet_size = struct.unpack_from("<I", head, at + 92)[0]
        elif guid == STREAM_PROPS_GUID and head[at + 24:at + 40] == VIDEO_MEDIA_GUID:
            video = struct.unpack_from("<H", head, at + 72)[0] & 0x7F
        if size < 24:
            break
        at += size
    return packet_size, video


def field(data, at, code):
    n = (0, 1, 2, 4)[code]
    if n == 0:
        return 0, at
    return int.from_bytes(data[at:at + n], "little"), at + n


def asf_payloads(p):
    """(stream, key, presentation ms, object start, bytes) of each payload of one data packet."""
    at = 0
    if p[0] & 0x80:
        at = 1 + (p[0] & 0x0F)
    lf, pf = p[at], p[at + 1]
    at += 2
    length, at = field(p, at, (lf >> 5) & 3)
    _, at = field(p, at, (lf >> 1) & 3)
    padding, at = field(p, at, (lf >> 3) & 3)
    at += 6
    end = (length or len(p)) - padding
    count, len_code = 1, 0
    multiple = lf & 1
    if multiple:
        count, len_code = p[at] & 0x3F, (p[at] >> 6) & 3
        at += 1
    out = []
    for _ in range(count):
        if at >= end:
            break
        stream = p[at]
        at += 1
        _, at = field(p, at, (pf >> 4) & 3)
        offset, at = field(p, at, (pf >> 2) & 3)
        rep_len, at = field(p, at, pf & 3)
        pts = struct.unpack_from("<I", p, at + 4)[0] if rep_len >= 8 else offset
        at += rep_len
        size = end - at
        if multiple:
            size, at = field(p, at, len_code)
        out.append((stream & 0x7F, bool(stream & 0x80), pts, rep_len == 1 or offset == 0, size))
        at += size
    return out


class Client:
    def __init__(self, server, parse=False):
        self.sock = socket.socket()
        self.sock.setblocking(False)
        self.parse = parse
        self.buf = bytearray()
        self.bytes = 0
        self.first_byte = None
        self.in_body = not server.request
        self.layout = None
        self.video_bytes = 0
        self.first_key = None  # (arrival, pts)
        self.max_pts = []  # (arrival, pts) of each video payload
        self.connected = None
        try:
            self.sock.connect(("127.0.0.1", server.port))
        except BlockingIOError:
            pass
        self.request = server.request

    def on_connected(self):
        if self.sock.getsockopt(socket.SOL_SOCKET, socket.SO_ERROR):
            return False
        self.connected = time.monotonic()
        if self.request:
            self.sock.send(self.request)
        return True

    def on_data(self, data, now):
        if self.first_byte is None:
            self.first_byte = now
        self.bytes += len(data)
        if not self.parse:
            return
        self.buf += data
        if not self.in_body:
            cut = self.buf.find(b"\r\n\r\n")
            if cut < 0:
                return
            del self.buf[:cut + 4]
            self.in_body = True
        if self.layout is None:
            h = self.buf.find(HEADER_GUID)
            if h < 0 or len(self.buf) < h + 24:
                return
            size = struct.unpack_from("<Q", self.buf, h + 16)[0]
            if len(self.buf) < h + size + 50:
                return
            self.layout = asf_layout(bytes(self.buf[h:h + size]))
            del self.buf[:h + size + 50]
        size, video = self.layout
        while size and len(self.buf) >= size:
            packet = bytes(self.buf[:size])
            del self.buf[:size]
            try:
                payloads = asf_payloads(packet)
            except (IndexError, struct.error):
                continue
            for stream, key, pts, start, n in payloads:
                if stream == video:
                    self.video_bytes += n
                    if key and start and self.first_key is None:
                        self.first_key = (now, pts)
                    self.max_pts.append((now, pts))


class Clients:
    def __init__(self):
        self.sel = selectors.DefaultSelector()
        self.all = []

    def add(self, server, parse=False):
        c = Client(server, parse)
        self.sel.register(c.sock, selectors.EVENT_WRITE, c)
        self.all.append(c)
        return c

    def run(self, seconds):
        deadline = time.monotonic() + seconds
        while (left := deadline - time.monotonic()) > 0:
            for key, events in self.sel.select(min(left, 0.05)):
                c = key.data
                if events & selectors.EVENT_WRITE:
                    if c.on_connected():
                        self.sel.modify(c.sock, selectors.EVENT_READ, c)
                    else:
                        self.sel.unregister(c.sock)
                    continue
                try:
                    data = c.sock.recv(1 << 16)
                except (BlockingIOError, InterruptedError):
                    continue
                except OSError:
                    data = b""
                if not data:
                    self.sel.unregister(c.sock)
                    continue
                c.on_data(data, time.monotonic())

    def close(self):
        for c in self.all:
            try:
                self.sel.unregister(c.sock)
            except (KeyError, ValueError):
                pass
            c.sock.close()
        self.all = []


# ------------------------------------------------------------- measurement

def wait_streaming(server, timeout=20.0):
    """Until a client gets data: the server listens and its stream runs."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline and server.alive():
        clients = Clients()
        c = clients.add(server)
        clients.run(0.3)
        while c.connected and c.bytes < 4096 and time.monotonic() < deadline:
            clients.run(0.1)
        clients.close()
        if c.bytes >= 4096:
            return
    raise RuntimeError(f"{server.name} did not stream")


def measure(server, count, opts, extras):
    wait_streaming(server)
    clients = Clients()
    first = clients.add(server, parse=True)
    # One at a time: a burst of sockets from one address that have not sent
    # their request yet is what a server may cut down.
    for _ in range(count - 1):
        clients.add(server)
        clients.run(0.01)
    clients.run(opts.settle)
    threads0 = server.cpu_by_thread()
    cpu0, bytes0, video0, t0 = server.cpu_seconds(), first.bytes, first.video_bytes, time.monotonic()
    clients.run(opts.window)
    elapsed = time.monotonic() - t0
    by_thread = {}
    for (tid, name), ns in server.cpu_by_thread().items():
        by_thread[name] = by_thread.get(name, 0.0) + (ns - threads0.get((tid, name), 0)) / elapsed / 1e9
    resident = server.resident_by_kind()
    result = {
        "cpu": (server.cpu_seconds() - cpu0) / elapsed,
        "kbps": (first.bytes - bytes0) * 8 / elapsed / 1000,
        "video_kbps": (first.video_bytes - video0) * 8 / elapsed / 1000,
        "short": sum(1 for c in clients.all if c.bytes == 0),
        "resident": resident,
        "threads": by_thread,
    }
    clients.close()
    if extras:
        result.update(first_bytes(server, opts))
        result.update(late_joiner(server))
    result["rss"] = server.peak_rss_mb()
    return result


def first_bytes(server, opts):
    """50 clients connecting within 100 ms: time from request to first byte."""
    clients = Clients()
    for _ in range(opts.burst):
        clients.add(server)
        clients.run(0.1 / opts.burst)
    clients.run(2.0)
    waits = sorted((c.first_byte - c.connected) * 1000 for c in clients.all if c.first_byte and c.connected)
    clients.close()
    missing = opts.burst - len(waits)
    return {"fb_median": statistics.median(waits) if waits else float("nan"),
            "fb_max": waits[-1] if waits else float("nan"), "fb_missing": missing}


def late_joiner(server):
    """A player joining now: wait for its first key frame, and how far that
    picture is behind the newest picture it has been sent by then."""
    clients = Clients()
    c = clients.add(server, parse=True)
    clients.run(4.0)
    clients.close()
    if not c.first_key or not c.connected:
        return {"join_wait": float("nan"), "join_behind": float("nan")}
    arrival, pts = c.first_key
    edge = max(p for t, p in c.max_pts if t <= arrival + 0.1)
    return {"join_wait": (arrival - c.connected) * 1000, "join_behind": float(edge - pts)}


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--quick", action="store_true", help="one repetition, 8 s windows, 1 and 10 clients")
    ap.add_argument("--reps", type=int, default=3)
    ap.add_argument("--window", type=float, default=20.0, help="CPU window in seconds")
    ap.add_argument("--settle", type=float, default=2.0)
    ap.add_argument("--clients", default="1,10,50")
    ap.add_argument("--burst", type=int, default=50)
    ap.add_argument("--servers", default="vantora,reference,vlc")
    ap.add_argument("--vantora", default=os.path.join(ROOT, "build-test", "bin", "vantora"))
    ap.add_argument("--preview", action="store_true", help="broadcast with the preview on")
    ap.add_argument("--reference-qmax", type=int, default=9,
                    help="avenc_wmv2 does not follow its bitrate and sits at its highest quantizer "
                         "(about 160 kbit/s on the clip); capped at 9 it spends about 408 kbit/s, "
                         "the nearest to the others' 404, so all three do the same work")
    ap.add_argument("--work", default=os.path.join(tempfile.gettempdir(), "vantora-peers"))
    opts = ap.parse_args()
    if opts.quick:
        opts.reps, opts.window, opts.clients = 1, 8.0, "1,10"
    counts = [int(n) for n in opts.clients.split(",")]
    names = opts.servers.split(",")
    os.makedirs(opts.work, exist_ok=True)
    os.chmod(opts.work, 0o755)
    clip = os.path.join(opts.work, "zoneplate-640x480-i420-h264.mp4")
    make_clip(clip)

    results = {}  # (name, count) -> [per repetition]
    for rep in range(opts.reps):
        order = names[rep % len(names):] + names[:rep % len(names)]
        for count in counts:
            for name in order:
                run_dir = tempfile.mkdtemp(dir=opts.work)
                os.chmod(run_dir, 0o755)
                server = SERVERS[name](opts, clip, run_dir)
                try:
                    r = measure(server, count, opts, extras=count == max(counts))
                except RuntimeError as e:
                    print(f"  {e}", file=sys.stderr)
                    r = None
                finally:
                    server.stop()
                    shutil.rmtree(run_dir, ignore_errors=True)
                results.setdefault((name, count), []).append(r)
                if r:
                    print(f"rep {rep + 1} {name:9} {count:2} clients: cpu {r['cpu'] * 100:5.1f}%  "
                          f"rss {r['rss']:5.1f} MB  video {r['video_kbps']:5.1f} kbit/s", file=sys.stderr)
    report(results, names, counts, opts)


def med(values):
    values = [v for v in values if v is not None and v == v]
    return statistics.median(values) if values else float("nan")


def report(results, names, counts, opts):
    ref = "reference"

    def col(name, key, count):
        return [r[key] if r else None for r in results.get((name, count), [])]

    def ratio(name, count, base):
        a, b = col(name, "cpu", count), col(base, "cpu", count)
        return [x / y for x, y in zip(a, b) if x and y]

    print(f"\n{opts.reps} repetition(s), {opts.window:.0f} s CPU windows; medians; ratios within one repetition")
    print(f"{'figure':44}" + "".join(f"{n:>14}" for n in names))
    for count in counts:
        print(f"{f'CPU, {count} client(s), % of one core':44}" +
              "".join(f"{med(col(n, 'cpu', count)) * 100:14.1f}" for n in names))
        if ref in names:
            print(f"{f'  ratio to the reference':44}" + "".join(f"{med(ratio(n, count, ref)):14.2f}" for n in names))
        if "vlc" in names:
            print(f"{f'  ratio to VLC':44}" + "".join(f"{med(ratio(n, count, 'vlc')):14.2f}" for n in names))
    if len(counts) > 1:
        lo, hi = min(counts), max(counts)
        scale = {n: med([a / b for a, b in zip(col(n, "cpu", hi), col(n, "cpu", lo)) if a and b]) for n in names}
        print(f"{f'CPU, {hi} clients / CPU, {lo} client (own)':44}" + "".join(f"{scale[n]:14.2f}" for n in names))
    top = max(counts)
    rows = [(f"peak memory, MB ({top} clients)", "rss", "{:14.1f}"),
            ("video bit rate, kbit/s (target 404)", "video_kbps", "{:14.1f}"),
            ("whole stream, kbit/s", "kbps", "{:14.1f}"),
            (f"first byte, median ms ({opts.burst} in 100 ms)", "fb_median", "{:14.1f}"),
            (f"first byte, worst ms ({opts.burst} in 100 ms)", "fb_max", "{:14.1f}"),
            ("first byte, clients without data", "fb_missing", "{:14.0f}"),
            ("late joiner: wait for key frame, ms", "join_wait", "{:14.0f}"),
            ("late joiner: behind the live edge, ms", "join_behind", "{:14.0f}")]
    for label, key, fmt in rows:
        if key in ("kbps", "video_kbps"):
            values = [med([v for c in counts for v in col(n, key, c)]) for n in names]
        else:
            values = [med(col(n, key, top)) for n in names]
        print(f"{label:44}" + "".join(fmt.format(v) for v in values))
    print(f"\nresident memory at the end of the window, MB ({top} clients), by what holds it")
    for kind in [k for k, _ in MEMORY_KINDS] + ["other libraries", "anonymous", "other"]:
        values = [med([r["resident"][kind] for r in results.get((n, top), []) if r]) for n in names]
        print(f"{'  ' + kind:44}" + "".join(f"{v:14.1f}" for v in values))
    if ref in names and "rss" in [key for _, key, _ in rows]:
        peak = {n: med(col(n, "rss", top)) for n in names}
        print(f"{'peak memory: ratio to the reference':44}" + "".join(f"{peak[n] / peak[ref]:14.2f}" for n in names))

    low = min(counts)
    print(f"\nCPU by thread name, % of one core ({low} client(s); threads of one name summed; medians)")
    for n in names:
        runs = [r["threads"] for r in results.get((n, low), []) if r]
        shares = {t: med([run.get(t, 0.0) for run in runs]) for t in {t for run in runs for t in run}}
        shown = sorted(((v, t) for t, v in shares.items() if v >= 0.001), reverse=True)
        print(f"  {n}: " + ", ".join(f"{t} {v * 100:.2f}" for v, t in shown))


if __name__ == "__main__":
    main()
