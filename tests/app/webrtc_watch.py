#!/usr/bin/python3
"""Watches a broadcast's page over WebRTC in headless Chromium (Debian's
chromium and chromium-driver, driven through Selenium).

"watch" opens the page once and prints one JSON line with what it saw: which
way the page plays, the peer connection's state, how long from the page's
load to the first picture, how far the video played and how many pictures
per second were decoded over 3 s, and with --timecode the delay of each
picture behind the wall clock, read from a time code drawn in it.

"rounds" has five pages join, play and leave, again and again: once the
browser is up (with --warmup, once one page has come and gone), after each
join and after each leave it prints a JSON line and waits for a line on its
standard input before going on, so the caller can check the server.
"""

import argparse
import json
import statistics
import sys
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service


def wait_for(condition, timeout_s, step_s=0.05):
    """The condition's first true value, or its last value at the deadline."""
    deadline = time.monotonic() + timeout_s
    while True:
        value = condition()
        if value or time.monotonic() >= deadline:
            return value
        time.sleep(step_s)


# The page's own state: which way it plays and its peer connection.
STATE = """
const v = document.getElementById('video');
const via = document.getElementById('via');
return {via: via ? via.textContent : null,
        pc: (typeof peer !== 'undefined' && peer) ? peer.connectionState : null,
        time: v ? v.currentTime : 0, ready: v ? v.readyState : 0, paused: v ? v.paused : null};
"""

# Pictures decoded so far, from the receiver's statistics.
DECODED = """
const done = arguments[arguments.length - 1];
if (typeof peer === 'undefined' || !peer) return done(-1);
peer.getStats().then(stats => {
  let frames = -1;
  stats.forEach(s => { if (s.type === 'inbound-rtp' && s.kind === 'video') frames = s.framesDecoded; });
  done(frames);
}).catch(() => done(-1));
"""

# Notes when the page's video presents its first picture, in milliseconds
# since the page's start; installed before any of the page's own scripts.
FIRST_FRAME_WATCH = """
document.addEventListener('DOMContentLoaded', () => {
  const v = document.getElementById('video');
  if (v) v.requestVideoFrameCallback(() => { window.__firstFrame = performance.now(); });
});
"""

# The time code: 32 blocks across the picture's top band, white for a one
# bit, most significant first: the wall clock's milliseconds, modulo 2^32,
# when the picture was made. Read from each picture as it is presented, it
# gives that picture's delay behind the source.
TIMECODE = """
const count = arguments[0];
const done = arguments[arguments.length - 1];
const v = document.getElementById('video');
const c = document.createElement('canvas');
const g = c.getContext('2d', {willReadFrequently: true});
const delays = [];
function read() {
  c.width = v.videoWidth; c.height = v.videoHeight;
  g.drawImage(v, 0, 0);
  const now = Date.now();
  const row = g.getImageData(0, Math.floor(c.height * 0.08), c.width, 1).data;
  let code = 0;
  for (let i = 0; i < 32; ++i) code = code * 2 + (row[4 * Math.floor((i + 0.5) * c.width / 32)] > 128 ? 1 : 0);
  delays.push((now % 4294967296) - code);
  if (delays.length >= count) done(delays);
  else v.requestVideoFrameCallback(read);
}
v.requestVideoFrameCallback(read);
"""


def start_browser(args):
    options = webdriver.ChromeOptions()
    options.binary_location = args.chromium
    # As root Chromium runs only without its sandbox; no sound device is needed.
    # WebRTC on loopback alone, as the server offers it to tests: Chromium
    # leaves loopback out unless told, and would otherwise hide its address
    # behind a name it announces by multicast.
    for flag in ("--headless=new", "--no-sandbox", "--disable-dev-shm-usage", "--mute-audio",
                 "--autoplay-policy=no-user-gesture-required", "--window-size=800,700",
                 "--allow-loopback-in-peer-connection", "--disable-features=WebRtcHideLocalIpsWithMdns"):
        options.add_argument(flag)
    driver = webdriver.Chrome(service=Service(args.driver), options=options)
    driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": FIRST_FRAME_WATCH})
    return driver


def watch(driver, args):
    result = {}
    driver.get(args.url)
    result["via"] = wait_for(lambda: (driver.execute_script(STATE) or {}).get("via"), 15.0)
    first_frame = wait_for(lambda: driver.execute_script("return window.__firstFrame || 0;"), 15.0)
    result["first_frame_s"] = round(first_frame / 1000.0, 3) if first_frame else None
    first = driver.execute_script(STATE)
    frames0 = driver.execute_async_script(DECODED)
    start = time.monotonic()
    time.sleep(3.0)  # the interval being measured, not a wait for an event
    second = driver.execute_script(STATE)
    frames1 = driver.execute_async_script(DECODED)
    over = time.monotonic() - start
    result["pc"] = second.get("pc")
    result["advance_s"] = round(second.get("time", 0) - first.get("time", 0), 3)
    result["over_s"] = round(over, 3)
    result["fps"] = round((frames1 - frames0) / over, 1) if frames0 >= 0 and frames1 >= 0 else None
    result["paused"] = second.get("paused")
    if args.timecode:
        # A reading torn by a picture half decoded is far off; it is left out.
        delays = sorted(d for d in driver.execute_async_script(TIMECODE, args.timecode) if -1000 < d < 10000)
        if delays:
            result["delay_ms_median"] = statistics.median(delays)
            result["delay_ms_p90"] = delays[min(len(delays) - 1, int(len(delays) * 0.9))]
            result["delay_samples"] = len(delays)
    return result


def rounds(driver, args):
    home = driver.current_window_handle
    if args.warmup:
        driver.switch_to.new_window("tab")
        driver.get(args.url)
        wait_for(lambda: (driver.execute_script(STATE) or {}).get("pc") == "connected", 15.0)
        driver.close()
        driver.switch_to.window(home)
    # The browser is up: the caller notes the server's state before the first join.
    print(json.dumps({"ready": True}), flush=True)
    sys.stdin.readline()
    for n in range(args.rounds):
        tabs = []
        for _ in range(args.viewers):
            driver.switch_to.new_window("tab")
            driver.get(args.url)
            tabs.append(driver.current_window_handle)
        states = []
        for tab in tabs:
            driver.switch_to.window(tab)
            wait_for(lambda: (driver.execute_script(STATE) or {}).get("pc") == "connected", 15.0)
            wait_for(lambda: (driver.execute_script(STATE) or {}).get("time", 0) > 0.5, 10.0)
            states.append(driver.execute_script(STATE))
        print(json.dumps({"round": n + 1, "joined": states}), flush=True)
        sys.stdin.readline()
        for tab in tabs:
            driver.switch_to.window(tab)
            driver.close()
        driver.switch_to.window(home)
        print(json.dumps({"round": n + 1, "left": True}), flush=True)
        sys.stdin.readline()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("mode", choices=("watch", "rounds"))
    parser.add_argument("--url", required=True)
    parser.add_argument("--chromium", default="/usr/bin/chromium")
    parser.add_argument("--driver", default="/usr/bin/chromedriver")
    parser.add_argument("--timecode", type=int, default=0, help="pictures to read the time code of")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--viewers", type=int, default=5)
    parser.add_argument("--warmup", action="store_true", help="one page joins and leaves before the rounds")
    args = parser.parse_args()
    driver = start_browser(args)
    try:
        if args.mode == "watch":
            try:
                result = watch(driver, args)
            except Exception as error:  # reported to the caller, who fails the test
                result = {"exception": repr(error)}
            print(json.dumps(result), flush=True)
            # Kept open until the caller has looked at the server.
            sys.stdin.readline()
        else:
            rounds(driver, args)
    finally:
        driver.quit()


if __name__ == "__main__":
    main()
