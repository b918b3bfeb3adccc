#!/usr/bin/python3
"""Watches a broadcast's page in headless Chromium (Debian's chromium and
chromium-driver, driven through Selenium) and prints one JSON line with what
it saw: how long the video took to be ready to play, how far it played over
3 s, the page's title and viewer count, the delay behind the source, and a
screenshot of the video. It then keeps the page open until a line arrives on
its standard input (or its input closes), so the caller can check the server
while a browser watches."""

import argparse
import json
import sys
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By


def wait_for(condition, timeout_s, step_s=0.05):
    """The condition's first true value, or its last value at the deadline."""
    deadline = time.monotonic() + timeout_s
    while True:
        value = condition()
        if value or time.monotonic() >= deadline:
            return value
        time.sleep(step_s)


def video_state(driver):
    return driver.execute_script(
        "const v = document.getElementById('video');"
        "return v ? {ready: v.readyState, time: v.currentTime, paused: v.paused, error: v.error && v.error.code}"
        " : null;")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--url", required=True)
    parser.add_argument("--screenshot", required=True)
    parser.add_argument("--chromium", default="/usr/bin/chromium")
    parser.add_argument("--driver", default="/usr/bin/chromedriver")
    args = parser.parse_args()

    options = webdriver.ChromeOptions()
    options.binary_location = args.chromium
    # As root Chromium runs only without its sandbox; no sound device is needed.
    for flag in ("--headless=new", "--no-sandbox", "--disable-dev-shm-usage", "--mute-audio",
                 "--window-size=800,700"):
        options.add_argument(flag)
    driver = webdriver.Chrome(service=Service(args.driver), options=options)
    result = {}
    try:
        # Nothing the page shows can come from before this moment, so the
        # delay measured against it is an upper bound.
        requested = time.time()
        driver.get(args.url)
        loaded = time.monotonic()
        ready = wait_for(lambda: (video_state(driver) or {}).get("ready", 0) >= 3, 5.0)
        result["ready_s"] = round(time.monotonic() - loaded, 3) if ready else None
        first = video_state(driver) or {}
        start = time.monotonic()
        time.sleep(3.0)  # the interval being measured, not a wait for an event
        second = video_state(driver) or {}
        result["advance_s"] = round(second.get("time", 0) - first.get("time", 0), 3)
        result["over_s"] = round(time.monotonic() - start, 3)
        result["paused"] = second.get("paused")
        result["error"] = second.get("error")
        result["delay_upper_bound_s"] = round(time.time() - requested - second.get("time", 0), 3)
        result["title"] = driver.find_element(By.ID, "title").text
        result["viewers"] = wait_for(
            lambda: driver.find_element(By.ID, "viewers").text == "1" and "1",
            5.0) or driver.find_element(By.ID, "viewers").text
        # The picture alone, without the player's controls over it.
        driver.execute_script("document.getElementById('video').controls = false;")
        video = driver.find_element(By.ID, "video")
        result["screenshot"] = video.screenshot(args.screenshot)
    except Exception as error:  # reported to the caller, who fails the test
        result["exception"] = repr(error)
    print(json.dumps(result), flush=True)
    try:
        sys.stdin.readline()
    finally:
        driver.quit()


if __name__ == "__main__":
    main()
