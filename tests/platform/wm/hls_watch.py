#!/usr/bin/python3
"""Opens a broadcast's page in headless Chromium (Debian's chromium and
chromium-driver through Selenium) and prints one JSON line: whether the
browser says it plays HLS itself, what the page says it plays, and how far
the video's time advanced over a few seconds of playing."""

import argparse
import json
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service


def state(driver):
    return driver.execute_script(
        "const v = document.getElementById('video');"
        "return {time: v.currentTime, ready: v.readyState, src: v.currentSrc,"
        " error: v.error && v.error.code, via: document.getElementById('via').textContent,"
        " hls: v.canPlayType('application/vnd.apple.mpegurl')};")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--url", required=True)
    parser.add_argument("--seconds", type=float, default=4.0)
    parser.add_argument("--deadline", type=float, default=30.0)
    args = parser.parse_args()

    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    # As root Chromium runs only without its sandbox; no sound device is needed.
    for flag in ("--headless=new", "--no-sandbox", "--disable-dev-shm-usage", "--mute-audio",
                 "--autoplay-policy=no-user-gesture-required"):
        options.add_argument(flag)
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    result = {}
    try:
        driver.get(args.url)
        deadline = time.monotonic() + args.deadline
        first = None
        while time.monotonic() < deadline:
            s = state(driver)
            if s["error"]:
                break
            if first is None and s["time"] > 0:
                first = (time.monotonic(), s["time"])
            if first and time.monotonic() - first[0] >= args.seconds:
                break
            time.sleep(0.1)
        s = state(driver)
        result = {"native_hls": s["hls"], "via": s["via"], "src": s["src"], "error": s["error"],
                  "started": first is not None,
                  "advanced_s": round(s["time"] - first[1], 3) if first else 0.0,
                  "watched_s": round(time.monotonic() - first[0], 3) if first else 0.0}
    finally:
        driver.quit()
    print(json.dumps(result), flush=True)


if __name__ == "__main__":
    main()
